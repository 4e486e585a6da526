#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "ColumnHandle.h"
#include "MavoExpCustomFieldList.h"
#include "ODBCExpEngineBase.h"
#include "WholeNumberKeys.h"
#include "XDate.h"
#include "XFileSpec.h"
#include "XString.h"
#include "XVector.h"

// The extraction task of the Vesk bridge: the bottom of the task object. It
// detects which form the school's database takes, answers the host's
// connection and school tests and its school and teacher lists, and runs the
// export: school dates, look-up caches, then the export steps in their fixed
// order, each writing one data file through the writer.
//
// The export steps and the cache fillers run from two ordered tables
// (ExportSteps, CacheFillers); a step is in its table once it is built.
struct XStringPair;

class ExpEngine : public ODBCExpEngineBase
{
    Q_OBJECT
public:
    // (id, display text) pairs of the host's school and teacher lists.
    using IdNameList = QList<QPair<QString, QString>>;

    // The engine's data layer checks every table and field a step adds.
    static constexpr unsigned kAccessFlags = AccessNoEffect | AccessCheckExistence;
    static constexpr int kCacheGrowStep = 5;
    // The writer's date and time formats; "inactivedate" is read with the
    // date format and the school dates are logged in it.
    static constexpr const char* kDateFormat = "YYYYMMDD";
    static constexpr const char* kTimeFormat = "HHNN";
    // The grade-level step's data file: not in the import format's table of
    // names, but the name the host expects.
    static constexpr const char* kStudentGradeLevelFile = "StudentGradeLevel.qtb";

    ExpEngine();
    ~ExpEngine() override;

    // ---- the run

    bool RunTask(ParamMap params, int runMode) override;
    // The first and last calendar day of the school's current tracks; start
    // stays 3999-12-31 and end 1969-06-28 when there is none.
    void GetSchoolDates(XDate& start, XDate& end);

    // ---- detection and the host's requests

    bool DetectDatabaseType(XString dataSource, XFileSpec masterFile, XString user, XString password);
    XString MakeConnectionString(XString dataSource, XFileSpec masterFile, XString user, XString password);
    // The test of the group "connection".
    bool TestConnection(ParamMap params);
    // The test of the group "school".
    bool ValidateSchool(ParamMap params);
    // The school list: (school id, name) in the order of the source.
    bool LoadSchools(IdNameList& list, ParamMap params);
    // The teacher list (paramkey "teacher" only): (staff id, "last, first").
    bool LoadBridgeList(IdNameList& list, const QString& paramkey, ParamMap params);

    // A school number enters SQL as a bare literal: one or more decimal digits only.
    static bool IsValidSchoolNumber(const XString& school);

    // ---- caches and row filters

    void ClearCaches();
    // Also frees the condition operands of the query.
    void ClearQuery() override;
    // The name unchanged; every source table name goes through it.
    XString TableName(const char* name);
    XString LookupInCache(XString key, XVector* cache);
    // The pair XVector::Search finds for the key (of equal keys the same
    // one), without a probe pair; null when there is none.
    static const XStringPair* FindPair(const XVector& cache, std::string_view key);
    XString LookupDataType(const XString& id);
    XString LookupStaffName(const XString& staffId);
    XString& JoinText(XString& out, const XString& first, const XString& second, const XString& separator);

    using DataAccessBase::IsStudentIncluded;
    bool IsStudentIncluded();
    bool IsStagedStudentIncluded(const char* studentKey) override;
    bool IsStaffIncluded();
    bool IsTrackIncluded();
    bool HasAttCode();
    bool IsAttRowIncluded();

    // ---- key sets of the schedule steps

    bool HasDayKey();
    void AddDayKey();
    bool HasPeriodKey();
    void AddPeriodKey();

    // ---- converters (member getters of the writer's columns)

    XString LookupValue(const XString& dataTypeId, const XString& valueId);
    XString LookupValue(const char* dataTypeId, const XString& valueId);
    XString ConvGender();
    XString ConvCity();
    XString ConvRegion();
    XString ConvRelationship();
    XString ConvRoom();
    XString ConvDiseaseType();
    XString ConvDepartment();
    XString ConvSubject();

    XString ConvCountry();
    XString ConvSalutation();
    XString ConvEffort();
    XString ConvExamEffort();
    XString ConvFinalEffort();

    XString ConstProtectKey();
    XString ConstProtectTitle();
    XString ConstNormal();
    XString ConstAlert();
    XString ConstCondition();
    XString ConstTreat();
    XString ConstImmun();
    XString ConstContact();
    XString ConstPhysKey();
    XString ConstPhysician();

    XString ConvMedName();
    XString ConvMedAdminKey();
    XString ConvDiseaseKey();
    XString ConvVisitKey();
    XString ConvImmunKey();
    XString ConvIncidentTypeKey();
    XString ConvOutcomeTypeKey();
    XString ConvSuspensionTypeKey();
    XString ConvResolutionTypeKey();
    XString ConvSuspensionTypeName();

    XString ConvAptLine();
    XString ConvStreetLine();
    XString ConvCounsellorRef();
    XString ConvStaffActive();
    XString ConvMarkPercent();
    XString ConvDayDesc();
    XString ConvCalDayRef();
    XString ConvCalAttValue();
    XString ConvDayKey();
    XString ConvPeriodKey();
    XString ConvPeriodNumber();
    XString ConvMedicationNote();
    XString ConvMedAdminNote();
    XString ConvImmunNote();

    static XString StripBlockWord(const XString& name);

    // ---- look-up cache fillers (ExpEngineFillers.cpp), in the order the run
    // calls them

    void LoadValueLookupList();
    void LoadSalutationList();
    void LoadCountryList();
    void LoadDataTypeList();
    void LoadEffortLegendList();
    void LoadStudentCustomFieldList();
    void LoadContactCustomFieldList();
    // Entry and leave dates: the SQL Server form, then the FoxPro form.
    void LoadBuildingDates();
    void LoadStudentStatus();
    void LoadStudentInclusion();
    void LoadStaffInclusion();
    // A warning that count rows of the current filler had no key.
    void LogKeylessRows(int count);
    void LoadIncludedTracks();

    // A user-defined field name becomes a column name in SQL text, so only
    // [A-Za-z_][A-Za-z0-9_]* is taken.
    static bool IsPlainIdentifier(const XString& name);

    // ---- student export steps (ExpEngineStudents.cpp)

    void ExportStudents();
    void ExportStudentGradeLevel();
    void ExportStudentTracks();
    void ExportStudentProtected();
    void ExportStudentNotes();
    void ExportStudentLockers();
    void ExportStudentAddresses();
    void ExportStudentHomeroom();
    void ExportStudentCustom();

    // ---- calendar and school-structure steps (ExpEngineCalendar.cpp)

    void ExportCalendar();
    void ExportReportPeriods();
    void ExportDays();
    void ExportPeriods();
    void ExportGradingPeriods();

    // Widens the range of key's track in list (owned TermRange*, sorted by
    // key), or adds a range for it.
    static void MergeTermRange(XVector& list, const XString& key, XDate start, XDate end);

    // ---- course and section steps (ExpEngineCourses.cpp)

    void ExportCourses();
    void ExportSections();
    void ExportSectionTeachers();
    void ExportSectionSchedule();
    void ExportSectionRooms();

    // Row filter of the section schedule: the class's track is included and
    // the meeting's day and period are lines of Days.qtb and Periods.qtb.
    bool IsScheduleRowIncluded();

    // ---- schedule, grades and staff steps (ExpEngineSchedule.cpp)

    void ExportStudentSchedule();
    void ExportStudentGrades();
    void ExportGradesHistory();
    void ExportStaff();
    void ExportStaffAddresses();

    // ---- contact steps (ExpEngineContacts.cpp)

    void ExportStudentContacts();
    void ExportContactAddresses();
    void ExportContactCustom();
    void ExportStudentPhysician();

    // ---- health steps (ExpEngineHealth.cpp)

    void ExportStudentConditions();
    void ExportStudentMedications();
    void ExportHealthVisits();
    void ExportImmunizations();
    void ExportMedicationsAdministered();
    void ExportStudentDiseases();
    void WriteStudentMedicationRows(ODBCTable* student, ODBCTable* studentMedication, ODBCTable* medication,
                                    const char* conjunction);

    // ---- conduct steps (ExpEngineConduct.cpp)

    void ExportIncidentTypes();
    void ExportOutcomeTypes();
    void ExportConductSuspensionTypes();
    void ExportResolutionTypes();
    void ExportIncidents();
    void ExportIncidentOffences();
    void ExportOutcomes();
    void ExportSuspensions();
    void ExportSuspensionResolutions();

    // ---- attendance steps (ExpEngineAttendance.cpp)

    void ExportAttendanceCodes();
    // Stage the source's attendance records of the school's dates in the
    // attendance database; the read-back writes them into the update file.
    void ExportPeriodAttendance(const XDate& start, const XDate& end);
    void ExportDailyAttendance(const XDate& start, const XDate& end);

protected:
    // One row of the export order. The row runs unless its skip flag is set
    // (with a second flag: unless both are set). Adjacent skipped rows with the
    // same skip line log it once. A row without an operation only logs its
    // skip line (a filter that has no step of its own). dataFile is the
    // file the operation writes (null without one).
    struct ExportStep {
        void (ExpEngine::*run)();
        const char* dataFile;
        bool ExpEngine::*skipFlag;
        bool ExpEngine::*secondSkipFlag;
        const char* skipLine;
    };
    // One attendance step: runs over the school's date window unless its
    // flag is set, when it logs its skip line instead.
    struct AttendanceStep {
        void (ExpEngine::*run)(const XDate& from, const XDate& to);
        bool ExpEngine::*skipFlag;
        const char* skipLine;
        // The staging table the step fills.
        const char* table;
    };
    // One look-up filler; the SQL Server form where the source has one.
    struct CacheFiller {
        void (ExpEngine::*run)();
        void (ExpEngine::*sqlServerRun)();
    };

    static const std::vector<ExportStep>& ExportSteps();
    static const std::vector<AttendanceStep>& AttendanceSteps();
    static const std::vector<CacheFiller>& CacheFillers();

    // The inactive cutoff and the filter flags.
    void ReadRunParams(const ParamMap& params);
    void RunCacheFillers();
    void RunExportSteps();
    // Removes the data files of the export order that this import did not
    // write (a filter leaves them out now, or their source table is gone):
    // the master file no longer lists them.
    void RemoveDataFilesNotWritten();
    void RunAttendance();
    // Whether the attendance status table and its code column are there; a
    // line says why not. Without them every staged row would be rejected.
    bool AttendanceCodesReadable();
    // A field used only as a condition operand: not selected, not checked
    // against the catalogue; it lives until the query is cleared.
    ODBCField* OperandField(ODBCTable* table, const XString& column);
    // The school condition: rows of the run's school and of school 0, as one
    // parenthesised alternative ANDed to the conditions before it.
    void AddSchoolCondition(ODBCTable* table);
    // The same where it is the query's only condition: no parentheses.
    void AddSoleSchoolCondition(ODBCTable* table);

    // The current row's text of a handle: trimmed, TAB removed; empty for a null handle.
    XString HandleText(ODBCField* field);
    // Whether the handle's text is a key of the cache; by number while the
    // keys are all numbers' texts.
    bool IsKeyInCache(ODBCField* field, XVector* cache, WholeNumberKeys& numbers);
    void StoreSourceSettings(const XString& dataSource, const XFileSpec& masterFile, const XString& user,
                             const XString& password);
    void TakeSourceSettings(const ParamMap& params);

    // ---- helpers of the fillers and the student steps

    // A source name spelled the SQL Server way (database type 5) or the FoxPro way.
    const char* SourceName(const char* sqlServerName, const char* otherName) const;
    // The logical true of the current-student condition: "1" on SQL Server, ".T." otherwise.
    const char* TrueText() const;
    // m_currentFlagField = the table's lCurrent, compared with trueText.
    void AddCurrentStudentCondition(ODBCTable* student, const XString& conjunction, const char* trueText);
    // Whether the column exists, as the existence check of AddField would see it.
    bool ColumnExists(ODBCTable* table, const char* column);
    // A step whose condition needs an optional column the source lacks logs
    // the column by name and writes nothing; true when it has to.
    bool SkipForMissingColumn(ODBCTable* table, const char* column);
    // The shared form of the two user-defined field fillers.
    void LoadCustomFieldList(const char* title, const char* userTable, bool selectAlias, XVector* nameCache,
                             XVector* typeCache);
    // How the user-defined fields of one kind are written: the data-file
    // column is columnPrefix + field name, the custom field namePrefix + field
    // name, titled titlePrefix + caption.
    struct CustomFieldColumns {
        const char* columnPrefix;
        const char* namePrefix;
        const char* titlePrefix;
        const char* directive;
    };
    // One list column per user-defined field of the caches, in caption order,
    // read from the table's column of the field's name (left out when the
    // table lacks it); a field whose type has no formatter gets none.
    void AddCustomFieldColumns(MavoExpCustomFieldList* list, ODBCTable* table, const XVector* nameCache,
                               const XVector* typeCache, ValueGetter textGetter, const CustomFieldColumns& columns);
    // The formatter of a user-defined field by the first letter of its type:
    // textGetter for the text and number letters, the date and yes/no
    // formatters for D and L; null for any other type.
    static ValueGetter CustomFieldGetter(const XString& type, ValueGetter textGetter);
    // The type the filler stored with the index-th field of the name cache.
    // Fields that share a caption sit side by side in both caches in the
    // order they were read, so each keeps its own type.
    static XString CustomFieldType(const XVector& nameCache, const XVector& typeCache, int index);

    // ---- helpers of the calendar and section steps

    // The end of a step that writes its data file with its own row loop:
    // the lines written out, the table ended, the file closed.
    void EndOwnFileTable(XTextFile& file);
    // The rows of the current query whose track is included, each handed to
    // writeRow; the own-file steps write their lines from it.
    void ForEachIncludedTrackRow(const std::function<void()>& writeRow);
    // The column of Class that names a sub-class's master class.
    const char* MasterClassColumn() const;
    // Keeps the classes that have no master class: sub-classes are left out.
    void AddNoMasterClassCondition(ODBCTable* classTable, const XString& conjunction);

    // Keeps the later of the date stored under id and date (the FoxPro status form).
    void StoreLatestDate(XVector* cache, const XString& id, const XDate& date);
    // The latest date stored under key (several pairs may share it); unset when none.
    XDate LatestCachedDate(XVector* cache, const XString& key);

    // ---- helpers of the schedule, grades, staff and conduct steps

    // A column of the marks files; with a custom name it is also a grade
    // column the importer is told of. The handle, when given, is set to it.
    struct GradeColumn {
        const char* column;
        const char* fileColumn;
        ValueGetter getter;
        const char* customName;
        const char* customTitle;
        const char* format;
        ColumnHandle ExpEngine::*handle;
    };
    void AddGradeColumns(ODBCTable* table, std::initializer_list<GradeColumn> columns);
    // The current students and the joins of marks to their students and enrollments.
    void AddMarkConditions(ODBCTable* marks, ODBCTable* student, ODBCTable* enrollment);
    // AND (outDate op bound OR outDate = 1900-01-01 OR outDate IS NULL).
    void AddOpenEndCondition(ODBCField* outDate, const char* op, const XDate& bound);
    // The look-up values of one data type as a list of conduct types.
    void ExportConductValueTypes(const char* title, const char* fileName, const char* dataType,
                                 const char* keyColumn, ValueGetter keyConverter, const char* nameColumn,
                                 ValueGetter nameConverter);
    // The conditions of the incident steps: current students, the incident's
    // student, the detail row's incident (when there is one), not private, the school.
    void AddIncidentConditions(ODBCTable* discipline, ODBCTable* student, ODBCTable* detail,
                               ODBCField* incidentKey);
    // The conditions of the suspension steps: current students, not private,
    // the suspension's student, the school.
    void AddSuspensionConditions(ODBCTable* suspensions, ODBCTable* student);
    // Keeps the records that are not private. The flag is checked like a
    // required column: a table without it stops the run, naming the column.
    void AddNotPrivateCondition(ODBCTable* record);

    MavoExpCustomFieldList m_contactFieldList;
    MavoExpCustomFieldList m_studentFieldList;

    // Owned XStringPair*, sorted by CompareKeys.
    XVector m_valueLookupCache;
    XVector m_countryCache;
    XVector m_studentFieldNameCache;
    XVector m_studentFieldTypeCache;
    XVector m_dataTypeCache;
    XVector m_effortLegendCache;
    XVector m_contactFieldNameCache;
    XVector m_contactFieldTypeCache;
    XVector m_salutationCache;
    XVector m_studentStatusCache;
    XVector m_studentStatusDateCache;
    XVector m_includedStudentCache;
    XVector m_includedStaffCache;
    XVector m_includedTrackCache;
    XVector m_staffNameCache;
    // The inclusion sets by number, for the row filters.
    WholeNumberKeys m_includedStudentNumbers{m_includedStudentCache};
    WholeNumberKeys m_includedStaffNumbers{m_includedStaffCache};
    WholeNumberKeys m_includedTrackNumbers{m_includedTrackCache};
    // Owned ODBCField*: the condition operands of the current query.
    XVector m_operandFields;

    // Owned XString*, sorted by XCompareStrings.
    XVector m_dayKeySet;
    XVector m_periodKeySet;

    // Fields of the current step's query; null outside the step that set them.
    ColumnHandle m_studentIdField;
    ColumnHandle m_staffIdField;
    ColumnHandle m_genderField;
    ColumnHandle m_apartmentField;
    ColumnHandle m_houseNumberField;
    ColumnHandle m_streetField;
    ColumnHandle m_counsellorField;
    ColumnHandle m_currentFlagField;
    ColumnHandle m_markField;
    ColumnHandle m_termEffortField;
    ColumnHandle m_examEffortField;
    ColumnHandle m_finalEffortField;
    ColumnHandle m_dayNumberField;
    ColumnHandle m_trackIdField;
    ColumnHandle m_blockNumberField;
    ColumnHandle m_staffInactiveField;
    ColumnHandle m_attCodeField;
    ColumnHandle m_exemptReasonField;
    ColumnHandle m_administeredByField;
    ColumnHandle m_doseField;
    ColumnHandle m_frequencyField;
    ColumnHandle m_medReasonField;
    ColumnHandle m_dispensedByField;
    ColumnHandle m_inclusionTrackField;

    XString m_userName;
    // Never written to a log.
    XString m_password;

    XDate m_schoolStartDate;
    XDate m_schoolEndDate;

    bool m_filterStudent = false;
    bool m_filterHealth = false;
    bool m_filterContact = false;
    bool m_filterClasses = false;
    bool m_filterGrades = false;
    bool m_filterPeriod = false;
    bool m_filterDaily = false;
    bool m_filterHealthCond = false;
    bool m_filterHealthHist = false;
    bool m_filterConduct = false;
    bool m_filterSchoolFees = false;
    bool m_filterLunchFees = false;
    bool m_filterStaff = false;
};
