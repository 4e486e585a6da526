// Whole exports of the generated school (20 students, today 2026-03-10) by the
// real program: the student schedule, the marks and their history, the staff
// and their addresses, the conduct type lists and records, line by line as
// the generated rows must give them, with their header blocks in the master
// file; what the grade, staff, conduct and class filters leave out; and a
// source that cannot tell private incidents from others.
//
// The rows are written with '|' for the TAB between fields. The students the
// run writes are 1 2 3 7 8 9 12 13 14 15 16 17 19 (see ExportRun_test.cpp).

#include "ExportRunFixture.h"

#include <QFileInfo>
#include <QMap>

#include "QtTestText.h"

namespace {

const QString SchoolDsn = QStringLiteral("vesk_school");
// The school whose Discipline table has no private flag.
const QString NoPrivateDsn = QStringLiteral("vesk_no_private");

QStringList Lines(const QStringList& rows)
{
    QStringList lines;
    for (const QString& row : rows)
        lines.append(QString(row).replace(QLatin1Char('|'), QLatin1Char('\t')));
    lines.sort();
    return lines;
}

QStringList Sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// A data file, the title and columns of its header block, and its rows.
struct DataFile {
    QString name;
    QString title;
    QString columns;
    QStringList rows;
};

// The current enrollments of the students the run writes. All began on the
// school's first day and have no end date, but for the ones listed below the
// classes: student 1's classes 1 (begun a week before the school year), 6
// (ended yesterday) and 3 (ends after the school year), and three whose end
// is the source's "none", 1900-01-01. Left out: the dropped classes (student
// 12's class 1), the enrollment without a class and the one in a sub-class
// (student 2), and every student the run does not write.
QStringList ScheduleRows(bool classFilter)
{
    const QMap<int, QString> classes = {
        {1, QStringLiteral("2 4 5 7 8")},  {2, QStringLiteral("1 3 4 6 7")},  {3, QStringLiteral("2 3 5 6 8")},
        {7, QStringLiteral("1 2 4 6 7")},  {8, QStringLiteral("1 3 5 6")},    {9, QStringLiteral("2 4 5 7 8")},
        {12, QStringLiteral("2 5 7")},     {13, QStringLiteral("1 3 4 6 8")}, {14, QStringLiteral("2 3 5 7 8")},
        {15, QStringLiteral("1 2 4 6 7")}, {16, QStringLiteral("1 3 5 6")},   {17, QStringLiteral("2 4 5 7 8")},
        {19, QStringLiteral("2 3 5 6 8")},
    };
    QStringList rows;
    for (auto it = classes.begin(); it != classes.end(); ++it)
        for (const QString& section : it.value().split(QLatin1Char(' ')))
            rows.append(QStringLiteral("%1|%2|20250901|").arg(it.key()).arg(section));
    rows += {QStringLiteral("8|8|20250901|19000101"), QStringLiteral("12|4|20250901|19000101"),
             QStringLiteral("16|8|20250901|19000101"), QStringLiteral("1|3|20250901|20260710")};
    // The class filter keeps this school year's open enrollments only.
    if (!classFilter)
        rows += {QStringLiteral("1|1|20250825|"), QStringLiteral("1|6|20250901|20260309")};
    return Lines(rows);
}

// Percentages of student 8 are kept in hundredths; student 1's marks in
// classes 1, 6 and 3 have no exam; student 12's mark in a dropped class is
// not written.
const QStringList GradeRows = {
    QStringLiteral("1|1|2|B|77.50|Good||||B|78|Good"),
    QStringLiteral("1|2|1|E|71.00|Needs Improvement|D|79|Excellent|A|54|Good"),
    QStringLiteral("1|3|2|B|77.50|Good||||B|78|Good"),
    QStringLiteral("1|5|1|B|64.00|Satisfactory|C|66|Needs Improvement|A|51|Excellent"),
    QStringLiteral("1|6|2|B|77.50|Good||||B|78|Good"),
    QStringLiteral("1|8|1|D|57.00|Good|B|53|Satisfactory|A|48|Needs Improvement"),
    QStringLiteral("2|1|1|E|56.00|Excellent|D|84|Good|A|69|Satisfactory"),
    QStringLiteral("2|4|1|B|99.00|Needs Improvement|C|71|Excellent|A|66|Good"),
    QStringLiteral("2|7|1|D|92.00|Satisfactory|B|58|Needs Improvement|A|63|Excellent"),
    QStringLiteral("3|3|1|B|84.00|Excellent|C|76|Good|A|81|Satisfactory"),
    QStringLiteral("3|6|1|D|77.00|Needs Improvement|B|63|Excellent|A|78|Good"),
    QStringLiteral("3|8|1|E|91.00|Good|D|89|Satisfactory|A|84|Needs Improvement"),
    QStringLiteral("7|2|1|D|67.00|Needs Improvement|B|83|Excellent|A|83|Good"),
    QStringLiteral("7|4|1|E|81.00|Good|D|49|Satisfactory|A|89|Needs Improvement"),
    QStringLiteral("7|7|1|B|74.00|Excellent|C|96|Good|A|86|Satisfactory"),
    QStringLiteral("8|1|1|D|52.00|Excellent|B|88|Good|A|98|Satisfactory"),
    QStringLiteral("8|3|1|E|66.00|Satisfactory|D|54|Needs Improvement|A|49|Excellent"),
    QStringLiteral("8|6|1|B|59.00|Good|C|41|Satisfactory|A|46|Needs Improvement"),
    QStringLiteral("9|2|1|E|51.00|Needs Improvement|D|59|Excellent|A|64|Good"),
    QStringLiteral("9|5|1|B|94.00|Satisfactory|C|46|Needs Improvement|A|61|Excellent"),
    QStringLiteral("9|8|1|D|87.00|Good|B|93|Satisfactory|A|58|Needs Improvement"),
    QStringLiteral("12|2|1|B|99.00|Good|C|61|Satisfactory|A|51|Needs Improvement"),
    QStringLiteral("12|5|1|D|92.00|Excellent|B|48|Good|A|48|Satisfactory"),
    QStringLiteral("12|7|1|E|56.00|Satisfactory|D|74|Needs Improvement|A|54|Excellent"),
    QStringLiteral("13|1|1|B|84.00|Satisfactory|C|66|Needs Improvement|A|66|Excellent"),
    QStringLiteral("13|4|1|D|77.00|Good|B|53|Satisfactory|A|63|Needs Improvement"),
    QStringLiteral("13|6|1|E|91.00|Needs Improvement|D|79|Excellent|A|69|Good"),
    QStringLiteral("14|3|1|D|62.00|Satisfactory|B|58|Needs Improvement|A|78|Excellent"),
    QStringLiteral("14|5|1|E|76.00|Excellent|D|84|Good|A|84|Satisfactory"),
    QStringLiteral("14|8|1|B|69.00|Needs Improvement|C|71|Excellent|A|81|Good"),
    QStringLiteral("15|2|1|D|97.00|Needs Improvement|B|63|Excellent|A|93|Good"),
    QStringLiteral("15|4|1|E|61.00|Good|D|89|Satisfactory|A|99|Needs Improvement"),
    QStringLiteral("15|7|1|B|54.00|Excellent|C|76|Good|A|96|Satisfactory"),
    QStringLiteral("16|1|1|D|82.00|Excellent|B|68|Good|A|53|Satisfactory"),
    QStringLiteral("16|3|1|E|96.00|Satisfactory|D|94|Needs Improvement|A|59|Excellent"),
    QStringLiteral("16|6|1|B|89.00|Good|C|81|Satisfactory|A|56|Needs Improvement"),
    QStringLiteral("17|2|1|E|81.00|Needs Improvement|D|99|Excellent|A|74|Good"),
    QStringLiteral("17|5|1|B|74.00|Satisfactory|C|86|Needs Improvement|A|71|Excellent"),
    QStringLiteral("17|8|1|D|67.00|Good|B|73|Satisfactory|A|68|Needs Improvement"),
    QStringLiteral("19|3|1|B|94.00|Excellent|C|96|Good|A|46|Satisfactory"),
    QStringLiteral("19|6|1|D|87.00|Needs Improvement|B|83|Excellent|A|98|Good"),
    QStringLiteral("19|8|1|E|51.00|Good|D|49|Satisfactory|A|49|Needs Improvement"),
};

// The marks with a history (the first class of each student, and student 1's
// class 6); the dropped class's history is not written.
const QStringList HistoryRows = {
    QStringLiteral("1|6|T2|C|66.5|70|2.5|1"),
    QStringLiteral("1|8|T1|D|62|61|1|1"),
    QStringLiteral("2|7|T1|D|97|66|2|0"),
    QStringLiteral("3|6|T1|D|87|71|3|2"),
    QStringLiteral("7|2|T1|D|92|91|3|1"),
    QStringLiteral("8|1|T1|D|82|96|0|0"),
    QStringLiteral("9|8|T1|D|72|51|1|2"),
    QStringLiteral("12|5|T1|D|87|66|0|2"),
    QStringLiteral("13|4|T1|D|77|71|1|1"),
    QStringLiteral("14|3|T1|D|67|76|2|0"),
    QStringLiteral("15|2|T1|D|57|81|3|2"),
    QStringLiteral("16|1|T1|D|92|86|0|1"),
    QStringLiteral("17|8|T1|D|82|91|1|0"),
    QStringLiteral("19|6|T1|D|62|51|3|1"),
};

const QList<DataFile>& Files()
{
    static const QList<DataFile> files = {
        {QStringLiteral("StudentSched.qtb"), QStringLiteral("Student Schedule"),
         QStringLiteral("StdKey|StdSecRef|StdSecStartDate|StdSecEndDate"), ScheduleRows(false)},
        {QStringLiteral("StudentGrades.qtb"), QStringLiteral("Student Grades"),
         QStringLiteral("GrdStdRef|GrdSecRef|GrdBinRef|GrdLetterGrade|GrdPercent|GrdEffort|GrdExamMark|"
                        "GrdExamPercent|GrdExamEffort|GrdFinalMark|GrdFinalPercent|GrdFinalEffort"),
         GradeRows},
        {QStringLiteral("StuGradesHist.qtb"), QStringLiteral("Student Grades History"),
         QStringLiteral("GrdStdRef|GrdSecRef|GrdBinRef|GrdLetterGrade|GrdFinalPercent|GrdExamPercent|GrdUnExcAbs|"
                        "GrdTardies"),
         HistoryRows},
        // Reason 3 belongs to the other school.
        {QStringLiteral("ConductInType.qtb"), QStringLiteral("Conduct Incident Types"),
         QStringLiteral("CndInTypeKey|CndInTypeName"),
         {QStringLiteral("CI_1|Fighting"), QStringLiteral("CI_2|Late to class"), QStringLiteral("CI_4|Disrespect")}},
        // Action 41 belongs to the other school.
        {QStringLiteral("ConductOutType.qtb"), QStringLiteral("Conduct Outcome Types"),
         QStringLiteral("CndOutTypeKey|CndOutTypeName"),
         {QStringLiteral("CO_39|Detention"), QStringLiteral("CO_40|Warning"),
          QStringLiteral("CO_42|Community service")}},
        {QStringLiteral("ConductInType2.qtb"), QStringLiteral("Conduct Suspension Types"),
         QStringLiteral("CndInTypeKey|CndInTypeName"),
         {QStringLiteral("SC_43|SUSPENSION: In-school"), QStringLiteral("SC_44|SUSPENSION: Out-of-school")}},
        {QStringLiteral("ConductOutType2.qtb"), QStringLiteral("Conduct Suspension Resolution Types"),
         QStringLiteral("CndOutTypeKey|CndOutTypeName"),
         {QStringLiteral("SR_45|Returned to class"), QStringLiteral("SR_46|Parent meeting")}},
        // Student 17's incident is private, 18 is not current, 10 of the other
        // school: none of their incidents, offences or actions is written.
        {QStringLiteral("ConductIncident.qtb"), QStringLiteral("Conduct Incidents (Non-Private Only)"),
         QStringLiteral("CndInPerpStdRef|CndInKey|CndInDate|CndInNote|CndInReferrerStaffRef"),
         {QStringLiteral("1|1|20260304|Incident in the hallway|2"),
          QStringLiteral("2|2|20260303|Incident in the hallway|3")}},
        {QStringLiteral("StudentCndInfractions.qtb"), QStringLiteral("Conduct Incidents Offenses (Non-Private Only)"),
         QStringLiteral("CndInPerpStdRef|CndInKey|CndInTypeRef"),
         {QStringLiteral("1|1|CI_2"), QStringLiteral("1|1|CI_3"), QStringLiteral("2|2|CI_3")}},
        {QStringLiteral("ConductOutcome.qtb"), QStringLiteral("Conduct Outcomes (Non_Private Only)"),
         QStringLiteral("CndOutTargetStdRef|CndOutInRef|CndOutKey|CndOutDate|CndOutNote|CndOutRefereeStaffRef|"
                        "CndOutTypeRef|CndOutDemerits"),
         {QStringLiteral("1|1|1|20260305||2|CO_40|1"), QStringLiteral("1|1|41|20260305||2|CO_42|1"),
          QStringLiteral("2|2|2|20260304|Spoke with student|3|CO_41|2")}},
        // Student 9's suspension is private, 5 is not current, 10 of the other school.
        {QStringLiteral("ConductSuspensions.qtb"), QStringLiteral("Conduct Suspensions (Non-Private Only)"),
         QStringLiteral("CndInPerpStdRef|CndInKey|CndInDate|CndInNote|CndInTypeRef|CndInLevel|CndInPermanent|"
                        "CndInReferrerName"),
         {QStringLiteral("8|8|20260220|Suspended for 3 days|SC_43|3|No|Principal"),
          QStringLiteral("13|33|20260208|Repeated fighting|SC_44|3|Yes|Vice-principal")}},
        {QStringLiteral("SuspensionResolu.qtb"), QStringLiteral("Conduct Suspensions Resolutions (Non-Private Only)"),
         QStringLiteral("CndOutTargetStdRef|CndOutInRef|CndOutKey|CndOutDate|CndOutNote|CndOutInOut|CndOutTypeRef"),
         {QStringLiteral("8|8|8||Returned after meeting|No|SR_45"),
          QStringLiteral("13|33|33|20260218|Moved to another school|Yes|SR_46")}},
        // Staff 2 belongs to the other school and 4 has no name; 3 is shared
        // (school 0); 5 is inactive.
        {QStringLiteral("Staff.qtb"), QStringLiteral("Staff Demographics"),
         QStringLiteral("StaffKey|StaffNum|StaffSalutation|StaffLastName|StaffFirstName|StaffActive|StaffEmail|"
                        "StaffDepartment|StaffSubject|StaffiRoom"),
         {QStringLiteral("1|T0001|Mrs.|C\u00f4t\u00e9|Ethan|T|t0001@northgate.example|Languages|English|Room 102"),
          QStringLiteral("3|T0003|Dr.|Patel|Liam|T|t0003@northgate.example|Mathematics|History|Library"),
          QStringLiteral("5|T0005|Mrs.|Scott|Amir|F|t0005@northgate.example|Sciences|Math|Room 102")}},
        // The source keeps staff addresses in a memo, its line break a blank.
        {QStringLiteral("StaffPhysAddr.qtb"), QStringLiteral("Staff Addresses"),
         QStringLiteral("StaffKey|StaffAddress1"),
         {QStringLiteral("1|14 King St  Northgate"), QStringLiteral("3|"),
          QStringLiteral("5|66 Birch Cres  Northgate")}},
    };
    return files;
}

// The custom fields the marks, conduct and staff files declare.
const QStringList CustomFieldLines = {
    QStringLiteral("#customgradefield \"LetterGrade\" \"Let\" \"letter\""),
    QStringLiteral("#customgradefield \"Percent\" \"%\" \"numeric\""),
    QStringLiteral("#customgradefield \"Eff\" \"Effort\" \"letter\""),
    QStringLiteral("#customgradefield \"ExamMark\" \"Exam\" \"letter\""),
    QStringLiteral("#customgradefield \"ExamPercent\" \"Exam%\" \"numeric\""),
    QStringLiteral("#customgradefield \"Exam Eff\" \"Exam Effort\" \"letter\""),
    QStringLiteral("#customgradefield \"FinalMark\" \"Fin\" \"letter\""),
    QStringLiteral("#customgradefield \"FinalPercent\" \"Fin%\" \"numeric\""),
    QStringLiteral("#customgradefield \"FinalEffort\" \"Fin Eff\" \"letter\""),
    QStringLiteral("#customcndinfield \"Level\" \"Level\" \"noformat\""),
    QStringLiteral("#customcndinfield \"Permanent\" \"Permanent\" \"noformat\""),
    QStringLiteral("#customcndoutfield \"InOut\" \"In School Sus\" \"noformat\""),
    QStringLiteral("#custombasicfield \"Subject\" \"Subject\" \"noformat\""),
    QStringLiteral("#custombasicfield \"iRoom\" \"Room\" \"noformat\""),
};

class ExportRunSchedule : public ExportRunFixture
{
protected:
    static void SetUpTestSuite()
    {
        built_ = BuildSources(
            {{SchoolDsn, QString()}, {NoPrivateDsn, QStringLiteral("ALTER TABLE Discipline DROP COLUMN lPrivate;")}});
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
    }

    // Where the master file includes a data file, after its title and column
    // lines and before the end mark; -1 when it is not so.
    qsizetype BlockAt(const QStringList& master, const DataFile& file) const
    {
        const qsizetype at = master.indexOf(QStringLiteral("#include \"%1\"").arg(file.name));
        if (at < 2 || at + 1 >= master.size())
            return -1;
        const bool block = master.at(at - 2) == QStringLiteral("// ") + file.title &&
                           master.at(at - 1) == QString(file.columns).replace(QLatin1Char('|'), QLatin1Char('\t')) &&
                           master.at(at + 1) == QStringLiteral("*");
        return block ? at : -1;
    }

    static bool built_;
};

bool ExportRunSchedule::built_ = false;

TEST_F(ExportRunSchedule, TheFourteenFilesHoldTheRowsTheSourceGivesUnderTheirHeaderBlocks)
{
    const ChildProcess::Result r = Run(SchoolDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    const QStringList master = Rows(Out(MasterFile));
    qsizetype previous = -1;
    for (const DataFile& file : Files()) {
        // The blocks stand in the order the steps run.
        const qsizetype at = BlockAt(master, file);
        EXPECT_GT(at, previous) << file.name.toStdString();
        previous = std::max(previous, at);
        EXPECT_EQ(Sorted(OutRows(file.name)), Lines(file.rows)) << file.name.toStdString();
    }
    for (const QString& line : CustomFieldLines)
        EXPECT_EQ(master.count(line), 1) << line.toStdString();
}

TEST_F(ExportRunSchedule, TheGradeStaffAndConductFiltersLeaveOutTheirFilesAndColumns)
{
    const ChildProcess::Result r =
        Run(SchoolDsn, Clock,
            {QStringLiteral("--filtergrades=true"), QStringLiteral("--filterstaff=true"),
             QStringLiteral("--filterconduct=true")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    const QStringList master = Rows(Out(MasterFile));
    for (const DataFile& file : Files()) {
        if (file.name == QStringLiteral("StudentSched.qtb")) {
            EXPECT_EQ(Sorted(OutRows(file.name)), Lines(file.rows));
            continue;
        }
        if (file.name == QStringLiteral("Staff.qtb"))
            continue;
        EXPECT_FALSE(QFileInfo::exists(Out(file.name))) << file.name.toStdString();
        EXPECT_TRUE(Header(file.name).isEmpty()) << file.name.toStdString();
    }
    // Six staff columns, and none of the custom fields of the files left out.
    EXPECT_EQ(Header(QStringLiteral("Staff.qtb")),
              QStringLiteral("StaffKey StaffNum StaffSalutation StaffLastName StaffFirstName StaffActive")
                  .split(QLatin1Char(' ')));
    EXPECT_EQ(Sorted(OutRows(QStringLiteral("Staff.qtb"))),
              Lines({QStringLiteral("1|T0001|Mrs.|C\u00f4t\u00e9|Ethan|T"), QStringLiteral("3|T0003|Dr.|Patel|Liam|T"),
                     QStringLiteral("5|T0005|Mrs.|Scott|Amir|F")}));
    for (const QString& line : CustomFieldLines)
        EXPECT_FALSE(master.contains(line)) << line.toStdString();

    // Each group's line once, in the order of the steps.
    const QString log = LogText();
    qsizetype previous = -1;
    for (const char* line : {"Filtering Grades", "Filtering Conduct", "Filtering Extra Staff Info"}) {
        EXPECT_EQ(log.count(QLatin1String(line)), 1) << line;
        const qsizetype at = log.indexOf(QLatin1String(line));
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
}

// The source is a SQL Server data source, where the class filter counts.
TEST_F(ExportRunSchedule, TheClassFilterKeepsOnlyThisYearsOpenEnrollments)
{
    const ChildProcess::Result r = Run(SchoolDsn, Clock, {QStringLiteral("--filterclasses=true")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(Sorted(OutRows(QStringLiteral("StudentSched.qtb"))), ScheduleRows(true));
}

// Without the flag the export cannot tell private incidents from others, so
// the run stops, naming the column, before any conduct record is written.
TEST_F(ExportRunSchedule, ASourceWithoutThePrivateFlagFailsTheRunNamingIt)
{
    const ChildProcess::Result r = Run(NoPrivateDsn);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.HostLinesStartingWith(QStringLiteral("bridge_complete")).isEmpty()) << r.out.toStdString();
    EXPECT_EQ(readAll(Out(StatusFile)), QStringLiteral("2026/03/10 09:00:00\tFailed\tFailed on extraction.\r\n"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Field does not exist : lPrivate in table Discipline")));
    EXPECT_FALSE(QFileInfo::exists(Out(MasterFile)));
    for (const char* file : {"ConductIncident.qtb", "StudentCndInfractions.qtb", "ConductOutcome.qtb",
                             "ConductSuspensions.qtb", "SuspensionResolu.qtb"})
        EXPECT_FALSE(QFileInfo::exists(Out(QLatin1String(file)))) << file;
    // The type lists come before the records and stay.
    EXPECT_FALSE(OutRows(QStringLiteral("ConductInType.qtb")).isEmpty());
}

}  // namespace
