// The course and section steps: courses, sections (classes) with their
// teachers, meetings and rooms. Sub-classes are left out of the section files;
// a meeting is written only when its track is included and its day and period
// are lines of Days.qtb and Periods.qtb, which the calendar steps wrote.
#include "ExpEngine.h"

#include "ImportFileNames.h"
#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

// The master-class column of a class that is no sub-class.
constexpr char kNoMasterClass[] = "0";
// The staff id of a class resource that has no teacher.
constexpr char kNoStaff[] = "0";

}  // namespace

// ---- helpers

const char* ExpEngine::MasterClassColumn() const
{
    return SourceName("imaster_classid", "iMasterClassID");
}

// The conjunction is left to the caller because the test may stand first or later: ExportSections
// opens its conditions with it and passes an empty text, while the other section steps pass AND
// after their joins. All of them need the condition, or a line could refer to a class that the
// sections file leaves out.
void ExpEngine::AddNoMasterClassCondition(ODBCTable* classTable, const XString& conjunction)
{
    AddCondition(conjunction, AddField(classTable, MasterClassColumn(), true), "=", kNoMasterClass, 0);
}

bool ExpEngine::IsScheduleRowIncluded()
{
    // The tests run from left to right and stop at the first false, so the key sets are searched
    // only for an included track. The two key tests read m_inclusionTrackField, m_dayNumberField
    // and m_blockNumberField, which the step must set before WriteTable.
    return IsTrackIncluded() && HasDayKey() && HasPeriodKey();
}

// ---- the steps

void ExpEngine::ExportCourses()
{
    BeginTable("Courses", ImportFileNames::Courses, false);
    ODBCTable* courses = AddTable(TableName("Course"), "Courses", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    AddColumn(courses, "iCourseID", text, "CrsKey", true, 0);
    AddColumn(courses, "cName", text, "CrsName", false, 0);
    // Subject id 9 is sought as 990-9, and an id missing from the cache leaves CrsSubject empty.
    AddColumn(courses, "iSubjectID", Getter(&ExpEngine::ConvSubject), "CrsSubject", false, 0);

    // This is the step's only condition, so no other one precedes it to be joined to.
    AddSoleSchoolCondition(courses);
    WriteTable(nullptr, XString());
    EndTable();
}

void ExpEngine::ExportSections()
{
    BeginTable("Sections", ImportFileNames::Sections, false);
    ODBCTable* sections = AddTable(TableName("Class"), "Sections", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    AddColumn(sections, "iClassID", text, "SecKey", true, 0);
    // Carries the same plain course id that ExportCourses writes as CrsKey. A prefix or converter
    // added to one of them must be added to the other, or the reference breaks.
    AddColumn(sections, "iCourseID", text, "SecCrsRef", true, 0);
    AddColumn(sections, "nCredit", text, "SecCredits", false, 0);

    AddNoMasterClassCondition(sections, "");
    AddSchoolCondition(sections);
    WriteTable(nullptr, XString());
    EndTable();
}

// The class resource links a class to its teacher, so a class with two staffed resources gives a
// row for each, and one without a staffed resource gives none.
void ExpEngine::ExportSectionTeachers()
{
    BeginTable("Sections Teachers", ImportFileNames::SectionStaff, false);
    ODBCTable* sections = AddTable(TableName("Class"), "Sections", true, XString());
    ODBCTable* resources = AddTable(TableName("ClassResource"), "ClassResource", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    ODBCField* classField = AddColumn(sections, "iClassID", text, "SecKey", true, 0);
    ODBCField* staffField = AddColumn(resources, "istaffid", text, "SecStaffRef", false, 0);

    AddCondition("", classField, "=", AddField(resources, "iClassID", true), 0);
    // Without this test, a resource that has only a room, for example, would be written with a
    // reference to staff id 0.
    AddCondition("AND", staffField, "<>", kNoStaff, 0);
    AddNoMasterClassCondition(sections, "AND");
    AddSchoolCondition(sections);
    AddSchoolCondition(resources);
    WriteTable(nullptr, XString());
    EndTable();
}

void ExpEngine::ExportSectionSchedule()
{
    BeginTable("Sections Periods", ImportFileNames::SectionSchedule, false);
    ODBCTable* sections = AddTable(TableName("Class"), "SEC", true, XString());
    ODBCTable* resources = AddTable(TableName("ClassResource"), "CR", true, XString());
    ODBCTable* schedule = AddTable(TableName("ClassSchedule"), "SCH", true, XString());
    ODBCTable* terms = AddTable(TableName("Term"), "RP", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    ODBCField* classField = AddColumn(sections, "iClassID", text, "SecKey", true, 0);
    // ConvPeriodKey takes the track from m_trackIdField, which is set on the next line. That order
    // works because the converter runs for a row, after all the columns are declared. Track 5 and
    // block 2 give 5-2.
    m_blockNumberField = AddColumn(schedule, "iblocknumber", Getter(&ExpEngine::ConvPeriodKey), "SecPerRef", false, 0);
    m_trackIdField = AddColumn(sections, "itrackid", text, "SecCalRef", false, 0);
    // The row filter reads m_inclusionTrackField and the converters read m_trackIdField. Pointing
    // both at one field makes the key that is checked the same as the key that is written;
    // otherwise a line could pass the filter and still refer to a day or period that is not in its
    // file.
    m_inclusionTrackField = m_trackIdField;
    m_dayNumberField = AddColumn(schedule, "idaynumber", Getter(&ExpEngine::ConvDayKey), "SecDayRef", false, 0);
    ODBCField* termField = AddColumn(terms, "iTermid", text, "SecTermRef", false, 0);

    ODBCField* sectionSchool = AddField(sections, "iSchoolID", true);
    AddCondition("", classField, "=", AddField(resources, "iClassID", true), 0);
    ODBCField* meetingResource = AddField(schedule, "iClassResourceID", true);
    ODBCField* resourceKey = AddField(resources, "iClassResourceID", true);
    // A meeting names its class resource, not its class, so the resource has to stand between the
    // two.
    AddCondition("AND", meetingResource, "=", resourceKey, 0);
    AddCondition("AND", AddField(schedule, "itermid", true), "=", termField, 0);
    ODBCField* sectionTrack = AddField(sections, "itrackid", true);
    ODBCField* termTrack = AddField(terms, "itrackid", true);
    // Ties the class to terms of its own track, so SecCalRef and SecTermRef on a line agree.
    AddCondition("AND", sectionTrack, "=", termTrack, 0);
    AddNoMasterClassCondition(sections, "AND");
    AddSchoolCondition(sections);
    // The class, its resource, the meeting and the term all belong to one school.
    for (ODBCTable* table : {resources, schedule, terms})
        AddCondition("AND", sectionSchool, "=", AddField(table, "iSchoolID", true), 0);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsScheduleRowIncluded), XString());
    EndTable();
}

// Reaches the room through the class resource and writes its name, not its id. A class whose
// resources match no room gives no line.
void ExpEngine::ExportSectionRooms()
{
    BeginTable("Sections Room", ImportFileNames::SectionRooms, false);
    ODBCTable* sections = AddTable(TableName("Class"), "SEC", true, XString());
    ODBCTable* resources = AddTable(TableName("ClassResource"), "CR", true, XString());
    ODBCTable* rooms = AddTable(TableName("Room"), "Room", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    ODBCField* classField = AddColumn(sections, "iClassID", text, "SecKey", true, 0);
    AddColumn(rooms, "cName", text, "SecRoom", false, 0);

    AddCondition("", classField, "=", AddField(resources, "iClassID", true), 0);
    ODBCField* resourceRoom = AddField(resources, "iRoomID", true);
    ODBCField* roomKey = AddField(rooms, "iRoomID", true);
    AddCondition("AND", resourceRoom, "=", roomKey, 0);
    AddNoMasterClassCondition(sections, "AND");
    AddSchoolCondition(sections);
    AddSchoolCondition(resources);
    // The school is tested on the room as well as on the class and the resource, so a matching
    // room id alone does not bring in another school's room.
    AddSchoolCondition(rooms);
    WriteTable(nullptr, XString());
    EndTable();
}
