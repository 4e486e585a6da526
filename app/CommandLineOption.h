#pragma once

#include <QChar>
#include <QString>

enum class OptionKind : int {
    Switch = 2,
    OptionalValue = 4,
};

// One registered option; the targets belong to the caller.
struct CommandLineOption
{
    OptionKind kind = OptionKind::Switch;
    QChar shortName;
    QString longName;
    bool* flagTarget = nullptr;
    QString* textTarget = nullptr;
    QString defaultValue;
    // A secret option's value never appears in a warning.
    bool secret = false;
};
