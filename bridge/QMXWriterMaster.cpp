// The master file, the head and tail of update files and the blocks they share.
#include "AppIdentity.h"
#include "ImportSafeText.h"
#include "LogManager.h"
#include "MavoExpHeader.h"
#include "QMXWriter.h"
#include "UpdateFileName.h"
#include "XClock.h"
#include "XFile.h"
#include "XTextFile.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr int kRuleLength = 91;
constexpr char kMasterFileExtension[] = ".QMX";
using UpdateFileName::kStampPattern;
constexpr char kBuildDateParsePattern[] = "MMM DD YYYY HH:NN:SS";
constexpr char kBuildDatePattern[] = "MMM DD, YYYY";
constexpr char kGeneratedPattern[] = "MMM DD, YYYY HH:NN:SS";
constexpr char kYearPattern[] = "YYYY";
constexpr char kTimingPattern[] = "hh:NN:SS";
constexpr char kFirstCopyrightYear[] = "2004";

constexpr char kCustomFieldsHeading[] = "// Custom Fields \r\n//\r\n\r\n";
constexpr char kImportFilesHeading[] = "// Import Files and Headers\r\n//\r\n\r\n";
constexpr char kPragmaPrefix[] = "#pragma ";
constexpr char kDeprecatedCrsKeyInSecKey[] = "CrsKeyInSecKey Pragma is deprecated. Do not use!";

const XString& Rule()
{
    static const XString rule = [] {
        XString text;
        for (int i = 0; i < kRuleLength; ++i)
            text += "/";
        text += kLineEnd;
        return text;
    }();
    return rule;
}

XString PragmaLine(const char* word)
{
    return XString(kPragmaPrefix) + word;
}

// A value from the source (a school name) must not break the line or the
// directive; quotation marks stay as the format has always carried them.
void AddPragmaValue(XString& line, const XString& value)
{
    line += " \"";
    line += ImportSafeText(value);
    line += "\"";
}

// The pragma word and one quoted value.
XString PragmaLine(const char* word, const XString& value)
{
    XString line = PragmaLine(word);
    AddPragmaValue(line, value);
    return line;
}

XString ParamText(const QString& text)
{
    return XString(text);
}

}  // namespace

void QMXWriter::StartImport()
{
    const XString method("QMXWriter::StartImport");
    Log(LogInformational, "Starting Import", method);
    m_updateMode = false;
    m_startTime = XClock::Now();
    Log(LogDebug, "Clear Headers", method);
    ClearHeaders();
    m_writtenDataFiles.clear();
    // The registered lists are filled by the export steps that follow.
    Log(LogDebug, "Clear Custom Field Lists", method);
    Log(LogDebug, "Start Import finished", method);
}

void QMXWriter::FinishImport()
{
    Log(LogDebug, "Begin Finish Import", "QMXWriter::FinishImport");
    CheckLogWritten();
    WriteMasterFile();
    WriteCustomFieldFiles();
}

void QMXWriter::WriteMasterFile()
{
    XFileSpec spec(m_importFolder.Path());
    spec.SetName(RunParam(QStringLiteral("appShortName_")) + kMasterFileExtension);
    // The host starts its import from this file: one cut short by a full
    // disk or a crash must never stand under its name.
    XWriteReplacing(spec, [this](XFile& file) {
        WriteBanner(file);
        WritePragmas(file);

        file.Write(Rule());
        file.Write(kCustomFieldsHeading);
        m_customFields.WriteFields(file);
        file.Write(kLineEnd);

        file.Write(Rule());
        file.Write(kImportFilesHeading);
        for (int i = 0; i < m_headers.Count(); ++i)
            static_cast<MavoExpHeader*>(m_headers.At(i))->WriteBlock(file);
        for (int i = 0; i < m_customFieldLists.Count(); ++i)
            static_cast<MavoExpCustomFieldList*>(m_customFieldLists.At(i))->WriteInclude(file);

        WriteTiming(file);
    });
}

void QMXWriter::WriteCustomFieldFiles()
{
    for (int i = 0; i < m_customFieldLists.Count(); ++i) {
        auto* list = static_cast<MavoExpCustomFieldList*>(m_customFieldLists.At(i));
        XFileSpec path(m_importFolder.Path());
        path.SetName(list->ConfigFileName());
        list->WriteConfigFile(path);
    }
}

void QMXWriter::WriteBanner(XFile& file)
{
    const XString title = RunParam(QStringLiteral("appTitle_"));
    const XString type = RunParam(QStringLiteral("appType_"));
    XDateTime buildDate;
    buildDate.Parse(kBuildDateParsePattern, RunParam(QStringLiteral("appBuildDate_")));
    const XDateTime now = XClock::Now();

    XString text(Rule());
    text += XString("// ") + title + kLineEnd;
    text += XString("// ") + type + kLineEnd;
    text += XString("// ") + RunParam(QStringLiteral("appVersion_")) + kLineEnd;
    text += XString("// ") + buildDate.date.Format(kBuildDatePattern) + kLineEnd;
    text += XString("// ") + kLineEnd;
    text += XString("// Generated : ") + now.Format(kGeneratedPattern) + kLineEnd;
    text += Rule();
    text += kLineEnd;
    text += Rule();
    text += XString("// Copyright (c) ") + kFirstCopyrightYear + "-" + buildDate.date.Format(kYearPattern) + " " +
            ParamText(AppIdentity::Organisation) + " " + kLineEnd;
    text += Rule();
    text += kLineEnd;
    text += Rule();
    text += XString("// WARNING!") + kLineEnd;
    text += XString("// This file is generated automatically by the ") + title + "(" + type + ") " + kLineEnd;
    text += XString("//  Do not edit this file directly. ") + kLineEnd;
    for (int i = 1; i < m_customFieldLists.Count(); ++i) {
        const auto* list = static_cast<const MavoExpCustomFieldList*>(m_customFieldLists.At(i));
        text += XString("//") + kLineEnd;
        text += XString("// If you wish to import ") + ImportSafeText(list->Title()) + ", please see " +
                ImportSafeText(list->ConfigFileName()) + " in the folder that" + kLineEnd;
        text += XString("//  contains this file.") + kLineEnd;
    }
    text += Rule();
    text += kLineEnd;
    file.Write(text);
}

void QMXWriter::WritePragma(XFile& file, const XString& /*description*/, const XString& line)
{
    file.Write(line + kLineEnd + kLineEnd);
}

void QMXWriter::WritePragmas(XFile& file)
{
    XString line =
        PragmaLine("creator", m_creatorAlias.Length() > 0 ? m_creatorAlias : RunParam(QStringLiteral("appAlias_")));
    AddPragmaValue(line, RunParam(QStringLiteral("appVersion_")));
    WritePragma(file, "Creator", line);

    if (m_exportSource.Length() > 0)
        WritePragma(file, "Export source", PragmaLine("exportsource", m_exportSource));
    if (m_verify)
        WritePragma(file, "Verify", PragmaLine("verify"));

    m_timeStamp = XClock::Now();
    WritePragma(file, "Export date", PragmaLine("exportdate", m_timeStamp.date.Format(m_dateFormat)));

    if (m_schoolName.Length() > 0)
        WritePragma(file, "School name", PragmaLine("schoolname", m_schoolName));
    if (m_nameFormat.Length() > 0)
        WritePragma(file, "Name format", PragmaLine("nameformat", m_nameFormat));

    WritePragma(file, "Date format", PragmaLine("dateformat", m_dateFormat));
    WritePragma(file, "Time format", PragmaLine("timeformat", m_timeFormat));
    WritePragma(file, "Date-time format", PragmaLine("datetimeformat", m_dateTimeFormat));

    if (m_gradesDontCreateSections)
        WritePragma(file, "Grades do not create sections", PragmaLine("gradesdontcreatesections"));
    if (m_attendanceDoesntCreateDates)
        WritePragma(file, "Attendance does not create dates", PragmaLine("attendancedoesntcreatedates"));
    if (m_termsAreBins)
        WritePragma(file, "Terms are bins", PragmaLine("termsarebins"));
    if (m_crsKeyInSecKey)
        LogAndThrow(LogCritical, kDeprecatedCrsKeyInSecKey, XString());

    const struct {
        const char* word;
        int value;
    } numbers[] = {
        {"maxexpectedtimeslots", m_maxExpectedTimeSlots}, {"maxexpecteddays", m_maxExpectedDays},
        {"maxexpectedterms", m_maxExpectedTerms},         {"maxexpectedperiods", m_maxExpectedPeriods},
        {"maxexpectedbins", m_maxExpectedBins},
    };
    for (const auto& number : numbers) {
        if (number.value == 0)
            continue;
        WritePragma(file, number.word, PragmaLine(number.word, XString(number.value)));
    }

    if (m_quotes.Length() > 0)
        WritePragma(file, "Quotes", PragmaLine("quotes") + " " + ImportSafeText(m_quotes));
    if (m_showInfo)
        WritePragma(file, "Show info", PragmaLine("showinfo"));
    if (m_minVersion.value != 0)
        WritePragma(file, "Minimum version", PragmaLine("minversion", m_minVersion.ToString(4)));
}

void QMXWriter::WriteUpdatePragmas(XFile& file)
{
    // The stamp of the file's name, which is now unless an update file in the
    // folder already has that stamp or a later one: the pragma then orders
    // the files as their names do.
    const XString stamp = m_updateStamp.Length() > 0 ? m_updateStamp : XClock::Now().Format(kStampPattern);
    WritePragma(file, "Update", PragmaLine("update", stamp));
    WritePragmas(file);
}

void QMXWriter::WriteTiming(XFile& file)
{
    m_endTime = XClock::Now();
    const XTime difference = m_endTime.time - m_startTime.time;
    XString text("//  Timing ");
    text += kLineEnd;
    text += XString("//  Start: ") + m_startTime.time.Format(kTimingPattern) + kLineEnd;
    text += XString("//  End: ") + m_endTime.time.Format(kTimingPattern) + kLineEnd;
    text += XString("//  Difference: ") + difference.Format(kTimingPattern) + kLineEnd + kLineEnd;
    file.Write(text);
}

void QMXWriter::BeginUpdateFile(XTextFile* file)
{
    m_updateMode = true;
    m_startTime = XClock::Now();
    DeleteTemporaryUpdateFiles();
    NameUpdateFile(UpdateFileName::Choose(m_importFolder, XClock::Now().Format(kStampPattern)));
    m_updateFile = file;
    file->Open(TemporaryUpdateFile(), XFile::kWrite, false);

    WriteBanner(*file);
    WriteUpdatePragmas(*file);
    file->Write(Rule());
    file->Write(kImportFilesHeading);
}

void QMXWriter::EndUpdateFile()
{
    if (!m_updateFile)
        return;
    WriteTiming(*m_updateFile);
    m_updateFile->Close();
    m_updateFile = nullptr;
}
