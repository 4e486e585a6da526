#pragma once

#include <QString>
#include <QStringList>

// scripts/make-source of the repository the tests were built from.
QString MakeSourceScript();

// Runs scripts/make-source without a shell. The exit code, -1 when the script
// did not run to its end; output, when given, receives what it printed.
int RunMakeSource(const QStringList& arguments, QString* output = nullptr);

// Builds the generated school database at path: students students, the data
// written for the day today ("YYYY-MM-DD"). A failure is a test failure that
// shows what the script said; the result tells whether the file was built.
bool MakeSourceDatabase(const QString& path, int students, const QString& today);
