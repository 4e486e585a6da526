/*
 * Runs the make-source script as a child process and turns a failed build into a test failure that
 * shows the script's output.
 */
#include "SourceDatabaseBuilder.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
// Two minutes for a whole run of the script.
constexpr int kTimeoutMs = 120000;
}

QString MakeSourceScript()
{
    return QStringLiteral(VESK_SOURCE_DIR "/scripts/make-source");
}

int RunMakeSource(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(MakeSourceScript(), arguments);
    // A script that cannot start, runs too long or crashes gives -1, and output stays untouched.
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

bool MakeSourceDatabase(const QString& path, int students, const QString& today)
{
    QString output;
    const int code = RunMakeSource(
        {path, QStringLiteral("--students"), QString::number(students), QStringLiteral("--today"), today}, &output);
    if (code != 0)
        ADD_FAILURE() << MakeSourceScript().toStdString() << " failed (" << code << "): " << output.toStdString();
    return code == 0;
}
