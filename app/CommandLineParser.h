#pragma once

#include "CommandLineOption.h"

#include <QList>
#include <QString>
#include <QStringList>

// Parses "command --switch --option=value --option value" straight into the
// caller's targets. Problems are reported as Qt warnings, which the
// application turns into log lines and host warnings. Not Qt's own parser:
// that one ends the process by itself and would break the host's exit codes.
class CommandLineParser
{
public:
    // The process ends with this code on a bare "--".
    static constexpr int BareDashesExitCode = 2;

    CommandLineParser(int argc, char** argv);

    void addRequiredArgument(const QString& name, QString* target);
    void addSwitch(const QString& longName, bool* target);
    void addOptionalOption(QChar shortName, const QString& longName, QString* target,
                           const QString& defaultValue, bool secret = false);
    void addOption(const QString& longName, QString* target, const QString& defaultValue,
                   bool secret = false);
    void appendOption(const CommandLineOption& option);

    bool parse();
    const QString& programName() const { return programName_; }
    const QStringList& arguments() const { return arguments_; }

private:
    void init(int argc, char** argv, int first);
    const CommandLineOption* findLong(const QString& name) const;
    const CommandLineOption* findShort(QChar name) const;

    QList<CommandLineOption> options_;
    QStringList arguments_;
    QString programName_;
    QString positionalName_;
    QString* positionalTarget_ = nullptr;
    int requiredArguments_ = 0;
};
