#pragma once

#include "LogManager.h"
#include "MavoMessageWriter.h"

#include <QObject>

// The application object and the task object each declare the same host
// signals (moc needs them on each class itself); this wires the ones both
// pass on to the host: writeLog to the log manager, the rest to the message
// writer. The task's writeTree, writeHidden, writeStatus and writeManage stay
// unconnected, so the application connects its own four itself.
//
// Every connection is direct: one thread, and each line must be written
// before the emitting statement goes on.
template <typename Sender>
void connectHostSignals(Sender* sender, LogManager* logManager, MavoMessageWriter* writer)
{
    const auto direct = Qt::DirectConnection;
    QObject::connect(sender, &Sender::writeLog, logManager, &LogManager::log, direct);
    QObject::connect(sender, &Sender::writeVersion, writer, &MavoMessageWriter::outVersion,
                     direct);
    QObject::connect(sender, &Sender::writeParams, writer, &MavoMessageWriter::outParams, direct);
    QObject::connect(sender, &Sender::writeHiddenParam, writer,
                     &MavoMessageWriter::outHiddenParam, direct);
    QObject::connect(sender, &Sender::writeList, writer, &MavoMessageWriter::outList, direct);
    QObject::connect(sender, &Sender::writeFile, writer, &MavoMessageWriter::outFile, direct);
    QObject::connect(sender, &Sender::writeNumber, writer, &MavoMessageWriter::outNumber, direct);
    QObject::connect(sender, &Sender::writeDate, writer, &MavoMessageWriter::outDate, direct);
    QObject::connect(sender, &Sender::writeTest, writer, &MavoMessageWriter::outTest, direct);
    QObject::connect(sender, &Sender::writeProgress, writer, &MavoMessageWriter::outProgress,
                     direct);
    QObject::connect(sender, &Sender::writeProgressIncrement, writer,
                     &MavoMessageWriter::outProgress_increment, direct);
    QObject::connect(sender, &Sender::writeProgressWarning, writer,
                     &MavoMessageWriter::outProgress_warning, direct);
    QObject::connect(sender, &Sender::writeSetting, writer, &MavoMessageWriter::outSetting,
                     direct);
    QObject::connect(sender, &Sender::writeSettingIncrement, writer,
                     qOverload<const QString&, const QString&, const QString&, const QString&>(
                         &MavoMessageWriter::outSetting_increment),
                     direct);
    QObject::connect(sender, &Sender::writeWarning, writer, &MavoMessageWriter::outWarning,
                     direct);
    QObject::connect(sender, &Sender::writeMissing, writer, &MavoMessageWriter::outMissing,
                     direct);
    QObject::connect(sender, &Sender::writeError, writer, &MavoMessageWriter::outError, direct);
    QObject::connect(sender, &Sender::clearMessages, writer, &MavoMessageWriter::clearMessages,
                     direct);
}
