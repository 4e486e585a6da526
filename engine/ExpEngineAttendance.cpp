// The attendance steps: the list of attendance codes (a data file of the full
// export), and the period and daily attendance records, which are staged in
// the attendance database and reach the update file through the read-back.
// The status table and two of its joins are spelled the SQL Server way on a
// type-5 source and the FoxPro way on the others.
#include "ExpEngine.h"

#include "AttendanceTable.h"
#include "DatabaseType.h"
#include "ImportFileNames.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

const XString kNoMethod;

// Both the readability check and the steps that join the status table use this name, so the check
// covers the column they read.
constexpr char kCodeColumn[] = "ccode";
// The status table's own key has one spelling on every database type. What varies is the column
// that points to it: on a FoxPro source, istatusid of Attendance is matched with
// iattendancestatusid of AttStatus.
constexpr char kStatusKeyColumn[] = "iattendancestatusid";
// A record of a whole-day part has no class.
constexpr char kNoClass[] = "0";

// The names that the source spells one way on SQL Server and another on the
// FoxPro types.
struct SourceSpelling {
    const char* statusTable;
    // The block of a record, in Attendance and in ATTENDANCEBLOCKS.
    const char* blockColumn;
    // The status of a record in Attendance.
    const char* statusColumn;
};

// The returned pointers refer to string literals, so callers may keep them after the returned
// struct is gone.
SourceSpelling SpellingFor(int databaseType)
{
    // Only DbMsSql gets the first set of names; any other type, a new one included, falls through
    // to the FoxPro set.
    if (databaseType == DbMsSql)
        return {"AttendanceStatus", "iblocknumber", "iattendancestatusid"};
    return {"AttStatus", "iblockid", "istatusid"};
}

}  // namespace

// Returns true without asking the source when AccessCheckExistence is off. With the flag on, a
// missing table or a missing code column gives one warning and false.
bool ExpEngine::AttendanceCodesReadable()
{
    const char* status = SpellingFor(GetDatabaseType()).statusTable;
    const bool checked = m_accessFlags & AccessCheckExistence;
    XString reason;
    // The column is looked for only once the table is known to exist, so the reason names a single
    // cause and no field query goes to a missing table.
    if (checked && !DoTableExists(status))
        reason = XString("table ") + status + " does not exist.";
    else if (checked && !DoFieldExists(status, kCodeColumn))
        reason = XString("column ") + kCodeColumn + " does not exist in table " + status + ".";
    if (reason.Length() == 0)
        return true;
    Log(LogWarning, XString("Skipping Period and Daily Attendance because ") + reason, kNoMethod);
    return false;
}

void ExpEngine::ExportAttendanceCodes()
{
    BeginTable("Attendance Codes", ImportFileNames::AttCodes, false);
    const char* status = SpellingFor(GetDatabaseType()).statusTable;
    // The status table is asked for with false and the result is tested for null, unlike the
    // tables that the attendance steps cannot do without.
    ODBCTable* codes = AddTable(TableName(status), "ATTCODES", false, XString());
    if (!codes) {
        Log(LogInformational, XString("Skipping Attendance Codes because ") + status + " does not exist.", kNoMethod);
        // BeginTable has already run, so this early way out has to end the table too.
        EndTable();
        return;
    }
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    AddColumn(codes, kStatusKeyColumn, text, "AttCodeKey", true, 0);
    // Kept in a member because a row filter such as HasAttCode takes no arguments and can reach a
    // step's fields only through the engine.
    m_attCodeField = AddColumn(codes, kCodeColumn, text, "AttCodeCode", true, 0);
    AddColumn(codes, "cname", text, "AttCodeDesc", true, 0);

    // Every code of every school.
    WriteTable(Filter<ExpEngine>(&ExpEngine::HasAttCode), XString());
    EndTable();
}

// Takes the records that belong to a class. The class supplies the track, and the class and track
// joins are equalities, so a record whose class or track has no matching row is left out.
void ExpEngine::ExportPeriodAttendance(const XDate& start, const XDate& end)
{
    const SourceSpelling names = SpellingFor(GetDatabaseType());
    StartAttTable(AttendanceTables::Period.name, true, false);

    ODBCTable* attendance = AddTable(TableName("Attendance"), "ATT", true, XString());
    ODBCTable* classes = AddTable(TableName("Class"), "CLASS", true, XString());
    ODBCTable* track = AddTable(TableName("Track"), "TRK", true, XString());
    ODBCTable* codes = AddTable(TableName(names.statusTable), "ATTCODES", false, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(attendance, "istudentid", text, "AttStdRef", true, 0);
    // The period reference is built by the converter that writes PerKey in the Periods step, which
    // is what lets the two files match. That step also sets both m_blockNumberField and
    // m_trackIdField, so keep the two assignments together here.
    m_blockNumberField = AddColumn(attendance, names.blockColumn, Getter(&ExpEngine::ConvPeriodKey), "AttPerRef", true, 0);
    // Has neither a getter nor an output name: the track is read for the key and the join but gets
    // no column of its own.
    m_trackIdField = AddColumn(classes, "itrackid", nullptr, true, 0);
    ODBCField* date =
        AddColumn(attendance, "ddate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "AttDate", true, 0);
    ODBCField* statusField = AddColumn(attendance, names.statusColumn, text, "AttAttCodeRef", true, 0);
    // Cleared first, because the member may still hold the field of an earlier step. Without a
    // status table it then stays null instead of pointing into another query.
    m_attCodeField = nullptr;
    if (codes)
        m_attCodeField = AddColumn(codes, kCodeColumn, nullptr, false, 0);
    SetChangeDateFields(date, nullptr);

    ODBCField* recordClass = AddField(attendance, "iClassid", true);
    AddCondition("", recordClass, "=", AddField(classes, "iClassid", true), 0);
    AddCondition("AND", m_trackIdField, "=", AddField(track, "itrackid", true), 0);
    // The join is added only if the table was found. With it, a record whose status has no row in
    // the table drops out; without it, the status reference is still written from Attendance.
    if (codes)
        AddCondition("AND", statusField, "=", AddField(codes, kStatusKeyColumn, true), 0);
    // These conditions begin with AND, so they must follow the join that opens the list with an
    // empty conjunction.
    AddSchoolCondition(attendance);
    AddSchoolCondition(classes);
    AddSchoolCondition(track);

    WriteAttendanceTable(start, end, Filter<ExpEngine>(&ExpEngine::IsAttRowIncluded), false);
    EndTable();
}

// Takes the whole-day records, those with class 0. With no class to lead to a track, the track
// comes from the student, and the time frame is the name of the attendance block.
void ExpEngine::ExportDailyAttendance(const XDate& start, const XDate& end)
{
    const SourceSpelling names = SpellingFor(GetDatabaseType());
    StartAttTable(AttendanceTables::Daily.name, true, false);

    ODBCTable* attendance = AddTable(TableName("Attendance"), "ATT", true, XString());
    ODBCTable* blocks = AddTable(TableName("ATTENDANCEBLOCKS"), "ATTBlock", true, XString());
    ODBCTable* track = AddTable(TableName("Track"), "TRK", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* codes = AddTable(TableName(names.statusTable), "ATTCODES", false, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(attendance, "istudentid", text, "AttStdRef", true, 0);
    AddColumn(blocks, "cname", text, "AttTimeFrameRef", true, 0);
    ODBCField* studentTrack = AddColumn(student, "itrackid", nullptr, true, 0);
    ODBCField* date =
        AddColumn(attendance, "ddate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "AttDate", true, 0);
    ODBCField* statusField = AddColumn(attendance, names.statusColumn, text, "AttAttCodeRef", true, 0);
    m_attCodeField = nullptr;
    if (codes)
        m_attCodeField = AddColumn(codes, kCodeColumn, nullptr, true, 0);
    // Read for the join with ATTENDANCEBLOCKS below; the file gets the block's name instead.
    ODBCField* block = AddColumn(attendance, names.blockColumn, nullptr, true, 0);
    SetChangeDateFields(date, nullptr);

    AddCondition("", AddField(attendance, "iClassid", true), "=", kNoClass, 0);
    AddCondition("AND", studentTrack, "=", AddField(track, "itrackid", true), 0);
    // The block has to agree in track as well as in number. If number 1 occurs in tracks 5 and 6,
    // a student of track 5 gets only the block of track 5; on the number alone the record would
    // come out twice.
    AddCondition("AND", studentTrack, "=", AddField(blocks, "itrackid", true), 0);
    if (codes)
        AddCondition("AND", statusField, "=", AddField(codes, kStatusKeyColumn, true), 0);
    AddCondition("AND", block, "=", AddField(blocks, names.blockColumn, true), 0);
    // Ties the record to its own student. Without it, each record would be paired with every
    // student whose track has the block.
    AddCondition("AND", m_studentIdField, "=", AddField(student, "istudentid", true), 0);
    AddSchoolCondition(attendance);
    AddSchoolCondition(blocks);
    AddSchoolCondition(track);
    AddSchoolCondition(student);

    WriteAttendanceTable(start, end, Filter<ExpEngine>(&ExpEngine::IsAttRowIncluded), false);
    EndTable();
}
