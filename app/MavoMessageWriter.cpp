/*
 * Formats each answer as a list of fields, joins them with tabs and writes them as one flushed
 * line. Ordinary answers and warnings go to standard output, errors and missing-parameter lines to
 * standard error. The out methods differ mainly in the tag they put first and the order of their
 * fields; nearly all end in writeOut or writeErr. The exception is outMissing, which only queues:
 * its lines wait in missing_ until outWarning or outError drains them, or clearMessages discards
 * them.
 */
#include "MavoMessageWriter.h"

#include "SharedConstants.h"

#include <QIODevice>
#include <QTextStream>

#include <cstdio>

namespace {

// Streams are built on first use so that no other file's static
// initialisation can write before they exist. Qt 6 writes UTF-8, the console
// convention on Linux; the host reads lines ending in "\n".
QTextStream& outStream()
{
    static QTextStream stream(stdout, QIODevice::WriteOnly);
    return stream;
}

QTextStream& errStream()
{
    static QTextStream stream(stderr, QIODevice::WriteOnly);
    return stream;
}

// Fields are joined without escaping before they get here, so a tab or line break inside a field
// would read to the host as a new field or a new line.
void writeLine(QTextStream& stream, const QString& line)
{
    stream << line << '\n';
    // Flushing after each line lets the host read an answer while the program is still running,
    // and keeps lines in the order written when both streams lead to the same place. Without it
    // they would sit in the stream's buffer.
    stream.flush();
}

} // namespace

MavoMessageWriter::MavoMessageWriter() = default;

MavoMessageWriter* MavoMessageWriter::instance()
{
    // Lives to the end of the process; lines still queued then are dropped.
    static MavoMessageWriter* writer = new MavoMessageWriter();
    return writer;
}

void MavoMessageWriter::writeOut(const QStringList& fields)
{
    writeLine(outStream(), fields.join(MessageTag::Tab));
}

void MavoMessageWriter::writeErr(const QStringList& fields)
{
    writeLine(errStream(), fields.join(MessageTag::Tab));
}

// Empties the queue oldest first. Each line is taken out as it is written, so a second warning or
// error straight afterwards releases nothing again.
void MavoMessageWriter::releaseMissing()
{
    while (!missing_.isEmpty())
        writeLine(errStream(), missing_.takeFirst());
}

void MavoMessageWriter::outVersion(const QString& alias, const QString& version,
                                   const QString& minversion, const QString& vname,
                                   const QString& guide)
{
    writeOut({MessageTag::Version, alias, version, minversion, vname, guide});
}

void MavoMessageWriter::outParams(const QString& paramkey, const QString& type,
                                  const QString& paramname, const QString& help,
                                  const QString& defaultValue)
{
    writeOut({MessageTag::Params, paramkey, type, paramname, help, defaultValue});
}

void MavoMessageWriter::outHiddenParam(const QString& paramkey, const QString& paramvalue,
                                       const QString& defaultValue)
{
    writeOut({MessageTag::HiddenParam, paramkey, paramvalue, defaultValue});
}

void MavoMessageWriter::outList(const QString& type, const QString& paramvalue,
                                const QString& displaykey, const QString& displayname,
                                const QString& defaultValue)
{
    static const QStringList listTypes = {ParamType::List, ParamType::BridgeList,
                                          ParamType::SchoolList, ParamType::DistrictList,
                                          ParamType::YearList};
    // A type outside the list writes no list line; the host gets an error line with the key "list"
    // instead. As that goes through outError, it also releases the waiting missing lines.
    if (!listTypes.contains(type)) {
        outError(QStringLiteral("list"), QStringLiteral("List type not set up."));
        return;
    }
    // The list type names and their tags are the same texts.
    writeOut({type, paramvalue, displaykey, displayname, defaultValue});
}

void MavoMessageWriter::outTree(const QString& paramvalue, const QString& displaykey,
                                const QString& parentkey, const QString& displayname,
                                const QString& defaultValue)
{
    writeOut({MessageTag::Tree, paramvalue, displaykey, parentkey, displayname, defaultValue});
}

void MavoMessageWriter::outHidden(const QString& paramkey, const QString& type,
                                  const QString& paramname, const QString& help,
                                  const QString& defaultValue)
{
    writeOut({MessageTag::Hidden, paramkey, type, paramname, help, defaultValue});
}

void MavoMessageWriter::outFile(const QString& paramkey, const QString& extension,
                                const QString& defaultValue)
{
    writeOut({MessageTag::File, paramkey, extension, defaultValue});
}

void MavoMessageWriter::outNumber(const QString& paramkey, const QString& extension,
                                  const QString& defaultValue)
{
    writeOut({MessageTag::Number, paramkey, extension, defaultValue});
}

void MavoMessageWriter::outDate(const QString& paramkey, const QString& startdate,
                                const QString& enddate, const QString& defaultValue)
{
    writeOut({MessageTag::Date, paramkey, startdate, enddate, defaultValue});
}

void MavoMessageWriter::outTest(const QString& success, const QString& group,
                                const QString& message)
{
    // The host expects the group before the result word.
    writeOut({MessageTag::Test, group, success, message});
}

void MavoMessageWriter::outStatus(const QString& success, const QString& date,
                                  const QString& message)
{
    writeOut({MessageTag::Status, success, date, message});
}

void MavoMessageWriter::outManage(const QString& success, const QString& message)
{
    writeOut({MessageTag::Manage, success, message});
}

void MavoMessageWriter::outProgress(const QString& progress_type, int progress_total)
{
    // -1 stands for "no total" and leaves the field out altogether, while 0 is a real total: -1
    // gives a line of one field, 0 gives the type, a tab and "0".
    if (progress_total == -1)
        writeOut({progress_type});
    else
        writeOut({progress_type, QString::number(progress_total)});
}

void MavoMessageWriter::outProgress_increment(const QString& progress_message)
{
    // An empty message shortens the line to the bare tag, with no trailing tab after it.
    if (progress_message.isEmpty())
        writeOut({MessageTag::IncProgress});
    else
        writeOut({MessageTag::IncProgress, progress_message});
}

void MavoMessageWriter::outProgress_warning(const QString& progress_message)
{
    // Does not pass through outWarning, so missing lines stay queued. Unlike the increment above,
    // an empty message still gives a second, empty field.
    writeOut({MessageTag::WarnProgress, progress_message});
}

void MavoMessageWriter::outSetting(const QString& setting_type, int setting_total)
{
    // Shares the rule of outProgress: a total of -1 drops the count from the line.
    outProgress(setting_type, setting_total);
}

void MavoMessageWriter::outSetting_increment(const QString& setting_type, const QString& group,
                                             const QString& key, const QString& value)
{
    writeOut({setting_type, group, key, value});
}

void MavoMessageWriter::outSetting_increment(const QString& setting_type, const QString& group,
                                             const QString& key, const QString& value,
                                             const QString& grouping)
{
    // The grouping is written even when empty, so this overload gives five fields where the one
    // above gives four.
    writeOut({setting_type, group, key, value, grouping});
}

void MavoMessageWriter::outWarning(const QString& key, const QString& message)
{
    // The released lines go to standard error although the warning itself goes to standard output.
    // They must leave first, so that the missing parameters come before the warning.
    releaseMissing();
    writeOut({MessageTag::Warning, key, message});
}

void MavoMessageWriter::outMissing(const QString& paramkey, const QString& message)
{
    // Stored already joined, so a duplicate is the same key with the same message. One key with
    // two different messages is queued twice.
    const QString line = QStringList{MessageTag::Missing, paramkey, message}.join(MessageTag::Tab);
    // Compares only with lines still waiting: once released or cleared, the same line can be
    // queued again.
    if (!missing_.contains(line))
        missing_.append(line);
}

void MavoMessageWriter::outError(const QString& key, const QString& message)
{
    releaseMissing();
    writeErr({MessageTag::Error, key, message});
}

void MavoMessageWriter::clearMessages()
{
    // Discards the waiting lines without writing them; lines already released are not affected.
    missing_.clear();
}
