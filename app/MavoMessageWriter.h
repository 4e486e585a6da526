/*
 * Declares the slots through which the program answers its host, one for each kind of line.
 * Callers can share the writer from instance() or build their own; each writer has its own queue
 * of missing lines, but all write to the same two process-wide streams. A missing line reaches the
 * host only if a warning or error follows on the same writer.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Turns every answer to the host into one tab-separated line on standard
// output or standard error. Missing-parameter lines are held back and released
// just before the next warning or error line, so the host reads them together.
class MavoMessageWriter : public QObject
{
    Q_OBJECT
public:
    MavoMessageWriter();

    // Built on the first call; later calls return the same object, which callers must not delete.
    static MavoMessageWriter* instance();

    // The lines still waiting, complete with tag and tabs, oldest first. The reference follows
    // later changes to the queue, so copy it to keep a snapshot.
    const QStringList& missingQueue() const { return missing_; }

public slots:
    void outVersion(const QString& alias, const QString& version, const QString& minversion,
                    const QString& vname, const QString& guide);
    void outParams(const QString& paramkey, const QString& type, const QString& paramname,
                   const QString& help, const QString& defaultValue);
    void outHiddenParam(const QString& paramkey, const QString& paramvalue,
                        const QString& defaultValue);
    // The type doubles as the line's tag, so only the known list types are accepted.
    void outList(const QString& type, const QString& paramvalue, const QString& displaykey,
                 const QString& displayname, const QString& defaultValue);
    void outTree(const QString& paramvalue, const QString& displaykey, const QString& parentkey,
                 const QString& displayname, const QString& defaultValue);
    void outHidden(const QString& paramkey, const QString& type, const QString& paramname,
                   const QString& help, const QString& defaultValue);
    void outFile(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void outNumber(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void outDate(const QString& paramkey, const QString& startdate, const QString& enddate,
                 const QString& defaultValue);
    // Arguments come result first, but the line carries the group first.
    void outTest(const QString& success, const QString& group, const QString& message);
    void outStatus(const QString& success, const QString& date, const QString& message);
    void outManage(const QString& success, const QString& message);
    // Pass -1 when there is no total to report.
    void outProgress(const QString& progress_type, int progress_total);
    void outProgress_increment(const QString& progress_message);
    void outProgress_warning(const QString& progress_message);
    void outSetting(const QString& setting_type, int setting_total);
    void outSetting_increment(const QString& setting_type, const QString& group,
                              const QString& key, const QString& value);
    void outSetting_increment(const QString& setting_type, const QString& group,
                              const QString& key, const QString& value, const QString& grouping);
    void outWarning(const QString& key, const QString& message);
    // Writes nothing itself; repeats of a waiting line are ignored.
    void outMissing(const QString& paramkey, const QString& message);
    void outError(const QString& key, const QString& message);
    void clearMessages();

private:
    void writeOut(const QStringList& fields);
    void writeErr(const QStringList& fields);
    void releaseMissing();

    // Complete lines without their line end, in the order first reported and without duplicates.
    QStringList missing_;
};
