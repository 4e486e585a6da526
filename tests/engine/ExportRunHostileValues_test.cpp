// Values no source should hold, as a typeless source holds them anyway: memos
// of megabytes, text with NUL bytes and broken characters, dates outside the
// calendar, NULL and text keys, numbers beyond 64 bits and a table of very
// many rows. Each run is the real program on the generated school altered by
// a few statements; each value is written, cleaned as every text is, or
// refused, and the run never writes a wrong key or loses rows in silence.

#include "ExportRunFixture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <memory>

#include "ImportFolder.h"
#include "QtTestText.h"

namespace {

const QString SchoolDsn = QStringLiteral("vesk_school");
const QString TextDsn = QStringLiteral("vesk_text");
const QString MemoDsn = QStringLiteral("vesk_memo");
const QString DatesDsn = QStringLiteral("vesk_dates");
// The school with the attendance records of DatesDsn's unreadable dates
// deleted: what the dated run must send.
const QString UndatedDsn = QStringLiteral("vesk_undated");
const QString NullKeysDsn = QStringLiteral("vesk_nullkeys");
// The school with the records of NullKeysDsn's NULL and text keys deleted.
const QString KeylessDsn = QStringLiteral("vesk_keyless");
const QString WholeRealsDsn = QStringLiteral("vesk_wholereals");
const QString HugeGenderDsn = QStringLiteral("vesk_hugegender");
const QString HugeAttendanceDsn = QStringLiteral("vesk_hugeattendance");
const QString ManyNotesDsn = QStringLiteral("vesk_manynotes");

const QString StudentsFile = QStringLiteral("Students.qtb");
const QString UpdateFile = QStringLiteral("Update 20260310090000.QMV");

// Student 1's last name with a NUL inside, a first name with a byte that is
// no UTF-8, a middle name with a surrogate encoded on its own; student 2 with
// characters beyond Windows-1252, a lone surrogate and the replacement
// character; student 3 with TAB, CR and LF inside and blanks around.
const QString TextSql = QStringLiteral(
    "UPDATE Student SET cLastName = 'Ab' || char(0) || 'cd', cFirstName = CAST(X'41FF42' AS TEXT), "
    "  cLegalMiddleName = CAST(X'41EDA08042' AS TEXT) WHERE iStudentID = 1;"
    "UPDATE Student SET cLastName = 'x' || char(8364) || 'y' || char(20013) || 'z' || char(65533), "
    "  cFirstName = 'q' || char(55296) || 'r' WHERE iStudentID = 2;"
    "UPDATE Student SET cLastName = ' a' || char(9) || 'b' || char(13, 10) || 'c ' WHERE iStudentID = 3;");

// Copies of a piece of text: SQLite has no repeat, but replaces every "00"
// of a zero blob's hex text.
QString Repeated(const QString& sqlText, int copies)
{
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', %2)").arg(copies).arg(sqlText);
}

constexpr int kMemoCopies = 1400000;  // of six characters: 8.4 MB
constexpr int kNoteCopies = 2000000;  // of four: 8 MB
constexpr int kCacheCopies = 2000000;

// A protected note of student 1 with every kind of line break and TAB; a
// general note of student 3; the name of the gender M, which the gender
// cache holds and every male student's row repeats.
const QString MemoSql =
    QStringLiteral("UPDATE Student SET lStudentProtect = 1, mProtectComment = 'start' || char(13, 10) || %1 || 'end' "
                   "  WHERE iStudentID = 1;"
                   "UPDATE GeneralNotes SET mNotes = 'N' || %2 WHERE iGeneralNotesID = 3;"
                   "UPDATE LookupValues SET cName = 'G' || %3 WHERE idatatypesid = 28 AND cCode = 'M';")
        .arg(Repeated(QStringLiteral("'ab' || char(9) || 'c' || char(10) || char(233)"), kMemoCopies),
             Repeated(QStringLiteral("'xyzw'"), kNoteCopies), Repeated(QStringLiteral("'abcd'"), kCacheCopies));

// Birth dates of current students, keyed by student.
const QList<QPair<QString, QString>> BirthDates = {
    {QStringLiteral("1"), QStringLiteral("0000-00-00")}, {QStringLiteral("2"), QStringLiteral("9999-12-31")},
    {QStringLiteral("3"), QStringLiteral("0000-01-01")}, {QStringLiteral("7"), QStringLiteral("garbage")},
    {QStringLiteral("8"), QStringLiteral("2021-02-30")}, {QStringLiteral("9"), QString()},
    {QStringLiteral("12"), QStringLiteral("1000-01-01")},
};

// Attendance records: inside the school year with a day no calendar has,
// and outside it (or no date at all), where the query never reaches them.
const QString UndatedRecords = QStringLiteral("10, 11, 12, 13, 14, 15, 16");
const QString AttendanceDatesSql = QStringLiteral(
    "UPDATE Attendance SET dDate = '2025-09-31' WHERE iAttendanceID = 12;"
    "UPDATE Attendance SET dDate = '2025-10-00' WHERE iAttendanceID = 14;"
    "UPDATE Attendance SET dDate = '2025-13-01' WHERE iAttendanceID = 15;"
    "UPDATE Attendance SET dDate = '0000-00-00' WHERE iAttendanceID = 10;"
    "UPDATE Attendance SET dDate = '9999-12-31' WHERE iAttendanceID = 11;"
    "UPDATE Attendance SET dDate = 'garbage' WHERE iAttendanceID = 13;"
    "UPDATE Attendance SET dDate = NULL WHERE iAttendanceID = 16;");

QString DatesSql()
{
    QString sql = AttendanceDatesSql;
    for (const auto& [student, date] : BirthDates)
        sql += QStringLiteral("UPDATE Student SET dBirthDate = '%1' WHERE iStudentID = %2;").arg(date, student);
    // The school year the run reads from the calendar, and the terms.
    sql += QStringLiteral(
        "INSERT INTO Calendar (iTrackID, dDate, cDayNumber, iSchoolID) VALUES (1, '9999-12-31', '1', 1), "
        "  (1, '0000-00-00', '1', 1), (1, 'garbage', '1', 1), (1, '0000-01-01', '1', 1);"
        "UPDATE Term SET dStartDate = '0000-00-00' WHERE iTermID = 1;"
        "UPDATE Term SET dEndDate = '9999-12-31' WHERE iTermID = 2;");
    return sql;
}

// NULL and text keys where a row joins a student, a contact or a class, and
// a student whose own key is NULL or text (the student table rebuilt without
// its primary key, which SQLite would fill in).
const QString NullKeysSql = QStringLiteral(
    "UPDATE ContactRelation SET iStudentID = NULL WHERE iContactRelationID = 1;"
    "UPDATE ContactRelation SET iContactID = NULL WHERE iContactRelationID = 2;"
    "UPDATE ContactRelation SET iContactID = 'abc' WHERE iContactRelationID = 4;"
    "UPDATE Attendance SET iStudentID = NULL WHERE iAttendanceID = 14;"
    "UPDATE Attendance SET iStudentID = 'abc' WHERE iAttendanceID = 15;"
    "UPDATE Enrollment SET iClassID = NULL WHERE iEnrollmentID = 1;"
    "UPDATE Enrollment SET iClassID = 'abc' WHERE iEnrollmentID = 2;"
    "UPDATE GeneralNotes SET iClient_StudentID = NULL WHERE iGeneralNotesID = 3;"
    "INSERT INTO Student (iStudentID, cStudentNumber, cLastName, lCurrent, iStatusType, iSchoolID, iTrackID) "
    "  VALUES (NULL, 'S-NULL', 'Nobody', 1, 1, 1, 1), ('abc', 'S-TEXT', 'Nobody', 1, 1, 1, 1);");
const QString KeylessSql = QStringLiteral(
    "DELETE FROM ContactRelation WHERE iContactRelationID IN (1, 2, 4);"
    "DELETE FROM Attendance WHERE iAttendanceID IN (14, 15);"
    "DELETE FROM Enrollment WHERE iEnrollmentID IN (1, 2);"
    "DELETE FROM GeneralNotes WHERE iGeneralNotesID = 3;");

// Reals in integer columns, which SQLite keeps as reals: a fraction goes
// toward zero as any driver converts it.
const QString WholeRealsSql = QStringLiteral(
    "UPDATE Student SET iCounsellorID = 3.7 WHERE iStudentID = 1;"
    "UPDATE UserStudent SET nAwards = 1e30 WHERE iStudentID = 1;");

constexpr int kManyNotes = 20000;

class ExportRunHostileValues : public ExportRunFixture
{
protected:
    static void SetUpTestSuite()
    {
        const QString wideTable = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO GeneralNotes (iClient_StudentID, iClientType, cSubject, mNotes) "
            "SELECT 3, 1, 'Bulk ' || i, 'Note ' || i FROM n;")
                                      .arg(kManyNotes);
        built_ = BuildSources({
            {SchoolDsn, QString()},
            {TextDsn, TextSql},
            {MemoDsn, MemoSql},
            {DatesDsn, DatesSql()},
            {UndatedDsn, QStringLiteral("DELETE FROM Attendance WHERE iAttendanceID IN (%1);").arg(UndatedRecords)},
            {NullKeysDsn, QString()},
            {KeylessDsn, KeylessSql},
            {WholeRealsDsn, WholeRealsSql},
            // 10^20 would be read as its first digit, 1: the gender M.
            {HugeGenderDsn, QStringLiteral("UPDATE Student SET iGenderID = 1e20 WHERE iStudentID = 3;")},
            // Kept as a real of 30 digits; its first digit is student 1's key.
            {HugeAttendanceDsn, QStringLiteral("UPDATE Attendance SET iStudentID = "
                                               "'123456789012345678901234567890' WHERE iAttendanceID = 10;")},
            {ManyNotesDsn, wideTable},
        });
        // Both with the same student table, so only the keys differ.
        built_ = built_ && Unkeyed(SourcePath(NullKeysDsn), NullKeysSql) && Unkeyed(SourcePath(KeylessDsn), QString());
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
    }

    // The student table rebuilt with iStudentID as a plain column, then sql.
    static bool Unkeyed(const QString& database, const QString& sql)
    {
        sqlite3* raw = nullptr;
        sqlite3_open(database.toUtf8().constData(), &raw);
        const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT sql FROM sqlite_master WHERE name = 'Student'", -1, &statement, nullptr);
        QString create;
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            create = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        create.replace(QStringLiteral("iStudentID INTEGER PRIMARY KEY"), QStringLiteral("iStudentID INTEGER"));
        const QString script = QStringLiteral("ALTER TABLE Student RENAME TO OldStudent; %1;"
                                              "INSERT INTO Student SELECT * FROM OldStudent; DROP TABLE OldStudent;"
                                              "CREATE INDEX Student_School ON Student (iSchoolID);")
                                   .arg(create) +
                               sql;
        char* error = nullptr;
        const bool ok = !create.isEmpty() && !create.contains(QStringLiteral("PRIMARY")) &&
                        sqlite3_exec(db.get(), script.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
        EXPECT_TRUE(ok) << (error ? error : "no student table to rebuild");
        sqlite3_free(error);
        return ok;
    }

    // A run into a folder of its own, which must succeed.
    void RunInto(const QString& folder, const QString& dsn)
    {
        out_ = sandbox_.filePath(folder);
        const ChildProcess::Result r = Run(dsn);
        ASSERT_EQ(r.code, 0) << dsn.toStdString() << r.out.toStdString() << r.err.toStdString();
        ASSERT_EQ(readAll(Out(StatusFile)), QStringLiteral("2026/03/10 09:00:00\tSucceeded\tSucceeded\r\n"));
    }

    // The named column of a data file, keyed by the row's first field.
    QMap<QString, QString> Column(const QString& file, const QString& name) const
    {
        const int at = Header(file).indexOf(name);
        QMap<QString, QString> values;
        for (const QString& row : OutRows(file))
            values.insert(Fields(row).value(0), at < 0 ? QStringLiteral("<no column>") : Fields(row).value(at));
        return values;
    }

    // Every row of every data and update file in folder, sorted per file
    // (the export's queries have no order); the staged attendance under
    // "staged".
    static QMap<QString, QStringList> SortedRows(const QString& folder)
    {
        QMap<QString, QStringList> rows;
        for (const QString& name :
             QDir(folder).entryList({QStringLiteral("*.qtb"), QStringLiteral("*.QMV")}, QDir::Files)) {
            QStringList lines = Rows(folder + QLatin1Char('/') + name);
            lines.sort();
            rows.insert(name, lines);
        }
        rows.insert(QStringLiteral("staged"), ImportFolder::StagedRows(folder));
        return rows;
    }

    // Every row of every data file has the fields its header names (a line
    // of Terms.qtb one more), and no file of the import holds a zero byte.
    void ExpectWellFormedImport() const
    {
        for (const QString& name : OutFiles(QStringLiteral("*.qtb"))) {
            const int fields = Header(name).size() + (name == QStringLiteral("Terms.qtb") ? 1 : 0);
            if (fields == 0)
                continue;  // a file the master file does not describe
            for (const QString& row : OutRows(name))
                ASSERT_EQ(Fields(row).size(), fields) << name.toStdString() << ": " << row.left(200).toStdString();
        }
        for (const auto& [name, bytes] : ImportFolder::ImportFiles(out_).asKeyValueRange())
            EXPECT_FALSE(bytes.contains('\0')) << name.toStdString();
    }

    static bool built_;
};

bool ExportRunHostileValues::built_ = false;

// ---------------------------------------------------------------- text

// Text arrives as the driver hands it on (it ends a text at a NUL and drops a
// byte that is no UTF-8) and is written in Windows-1252 on one line: a
// character beyond it, a lone surrogate and a broken one as '?'.
TEST_F(ExportRunHostileValues, BrokenTextIsWrittenCleanedOnOneLineInWindows1252)
{
    RunInto(QStringLiteral("text"), TextDsn);
    ExpectWellFormedImport();

    const QMap<QString, QString> last = Column(StudentsFile, QStringLiteral("StdLastName"));
    const QMap<QString, QString> first = Column(StudentsFile, QStringLiteral("StdFirstName"));
    const QMap<QString, QString> middle = Column(StudentsFile, QStringLiteral("StdMiddleName"));
    EXPECT_EQ(last.value(QStringLiteral("1")), QStringLiteral("Ab"));
    EXPECT_EQ(first.value(QStringLiteral("1")), QStringLiteral("AB"));
    EXPECT_EQ(middle.value(QStringLiteral("1")), QStringLiteral("A?B"));
    EXPECT_EQ(last.value(QStringLiteral("2")), QStringLiteral("x\u0080y?z?"));  // the euro sign is 0x80
    EXPECT_EQ(first.value(QStringLiteral("2")), QStringLiteral("q?r"));
    EXPECT_EQ(last.value(QStringLiteral("3")), QStringLiteral("ab  c"));

    // Nothing else moved.
    out_ = sandbox_.filePath(QStringLiteral("reference"));
    ASSERT_EQ(Run(SchoolDsn).code, 0);
    EXPECT_EQ(Column(StudentsFile, QStringLiteral("StdKey")).keys(), last.keys());
}

// A memo of megabytes goes on one line whole, its TABs removed and its line
// breaks made blanks; so does a code name of megabytes the caches hold.
TEST_F(ExportRunHostileValues, MemosOfMegabytesAreWrittenWholeOnOneLine)
{
    RunInto(QStringLiteral("memo"), MemoDsn);
    ExpectWellFormedImport();

    const QString protectedNote = QStringLiteral("start  ") + QStringLiteral("abc \u00e9").repeated(kMemoCopies) +
                                  QStringLiteral("end");
    EXPECT_TRUE(Column(QStringLiteral("StudentLegal.qtb"), QStringLiteral("NoteContent")).value(QStringLiteral("1")) ==
                protectedNote);

    int notes = 0;
    for (const QString& row : OutRows(QStringLiteral("StudentNotes.qtb"))) {
        if (Fields(row).value(1) == QStringLiteral("3")) {
            ++notes;
            EXPECT_TRUE(Fields(row).value(4) == QStringLiteral("N") + QStringLiteral("xyzw").repeated(kNoteCopies));
        }
    }
    EXPECT_EQ(notes, 1);

    const QString longName = QStringLiteral("G") + QStringLiteral("abcd").repeated(kCacheCopies);
    const QMap<QString, QString> sex = Column(StudentsFile, QStringLiteral("StdSex"));
    out_ = sandbox_.filePath(QStringLiteral("reference"));
    ASSERT_EQ(Run(SchoolDsn).code, 0);
    const QMap<QString, QString> reference = Column(StudentsFile, QStringLiteral("StdSex"));
    ASSERT_EQ(sex.keys(), reference.keys());
    ASSERT_TRUE(reference.values().contains(QStringLiteral("Male")));
    for (auto it = reference.begin(); it != reference.end(); ++it)
        EXPECT_TRUE(sex.value(it.key()) == (*it == QStringLiteral("Male") ? longName : *it)) << it.key().toStdString();
}

// ---------------------------------------------------------------- dates

// A date no calendar has is written as no date. An attendance record without
// a readable day is not sent at all (dated nowhere, every such record of a
// student and period would fall into one), and the log says how many; the
// rest of the attendance is what the school without those records sends.
TEST_F(ExportRunHostileValues, DatesOutsideTheCalendarAreWrittenEmptyAndUndatedAttendanceIsNotSent)
{
    RunInto(QStringLiteral("dates"), DatesDsn);
    ExpectWellFormedImport();

    const QMap<QString, QString> birth = Column(StudentsFile, QStringLiteral("StdBirthDate"));
    for (const auto& [student, date] : BirthDates) {
        ASSERT_TRUE(birth.contains(student)) << student.toStdString();
        EXPECT_EQ(birth.value(student), date == QStringLiteral("9999-12-31") ? QStringLiteral("99991231") : QString())
            << date.toStdString();
    }
    const QStringList terms = OutRows(QStringLiteral("Terms.qtb"));
    EXPECT_TRUE(terms.contains(QStringLiteral("1\tTerm 1\t\t20251221\t1\t1"))) << terms.join('\n').toStdString();
    EXPECT_TRUE(terms.contains(QStringLiteral("2\tTerm 2\t20260105\t99991231\t1\t2"))) << terms.join('\n').toStdString();

    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "SQLite Attendance: 2 rows of PERIOD_ATT have no readable date and were not staged.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "SQLite Attendance: 1 rows of DAILY_ATT have no readable date and were not staged.")))
        << log.toStdString();
    const QMap<QString, QStringList> dated = SortedRows(out_);

    RunInto(QStringLiteral("undated"), UndatedDsn);
    const QMap<QString, QStringList> reference = SortedRows(out_);
    for (const QString& name : {UpdateFile, QStringLiteral("staged")}) {
        ASSERT_FALSE(reference.value(name).isEmpty()) << name.toStdString();
        EXPECT_EQ(dated.value(name), reference.value(name)) << name.toStdString();
    }
}

// ---------------------------------------------------------------- keys

// A row whose key is NULL or text joins nothing and is written nowhere: the
// import is the one of the school without those rows, and no row carries an
// empty key.
TEST_F(ExportRunHostileValues, RowsWithNullOrTextKeysAreLeftOutAsIfAbsent)
{
    RunInto(QStringLiteral("nullkeys"), NullKeysDsn);
    ExpectWellFormedImport();
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("Student Inclusion: 2 rows without a key are left out of the export.")));
    const QMap<QString, QStringList> hostile = SortedRows(out_);
    RunInto(QStringLiteral("keyless"), KeylessDsn);
    const QMap<QString, QStringList> reference = SortedRows(out_);

    ASSERT_EQ(hostile.keys(), reference.keys());
    for (auto it = reference.begin(); it != reference.end(); ++it)
        EXPECT_EQ(hostile.value(it.key()), *it) << it.key().toStdString();
}

// ---------------------------------------------------------------- numbers

// A real in an integer column is read whole: a fraction goes toward zero, a
// large real in a numeric column keeps its digits.
TEST_F(ExportRunHostileValues, RealsInNumberColumnsAreWrittenAsTheirWholeValue)
{
    RunInto(QStringLiteral("reals"), WholeRealsDsn);
    ExpectWellFormedImport();
    EXPECT_EQ(Column(StudentsFile, QStringLiteral("StdCounselorRef")).value(QStringLiteral("1")),
              QStringLiteral("3"));
    const QStringList custom = OutRows(QStringLiteral("StudentCustom.qtb"));
    EXPECT_TRUE(custom.contains(QStringLiteral("1\t1000000000000000019884624838656\tRoute 2\t20250902\t\tBlue\tYes")))
        << custom.join('\n').toStdString();
}

// A number beyond 64 bits in an integer column cannot be a key or a code of
// this program: read as its leading digits it would name another student or
// code. The run stops at it, says which file and why, and sends nothing.
TEST_F(ExportRunHostileValues, AnIntegerBeyond64BitsFailsTheRunInsteadOfNamingAnotherRow)
{
    const struct {
        QString dsn;
        QString file;
    } cases[] = {
        {HugeGenderDsn, StudentsFile},
        {HugeAttendanceDsn, QStringLiteral("Student Period Attendance")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        out_ = sandbox_.filePath(c.dsn);
        const ChildProcess::Result r = Run(c.dsn);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(readAll(Out(StatusFile)).contains(QStringLiteral("\tFailed\t")));
        const QString log = LogText();
        EXPECT_TRUE(log.contains(QStringLiteral("Field Status: adFieldDataOverflow"))) << log.toStdString();
        EXPECT_TRUE(log.contains(c.file)) << log.toStdString();
        EXPECT_TRUE(OutFiles(QStringLiteral("*.QMV")).isEmpty());
        // The third student is never written as a male one.
        EXPECT_NE(Column(StudentsFile, QStringLiteral("StdSex")).value(QStringLiteral("3")), QStringLiteral("Male"));
    }
}

// ---------------------------------------------------------------- size

// A table of very many rows is written whole. (The million-row run and its
// memory are measured by benchmarks/hostile-values.)
TEST_F(ExportRunHostileValues, ATableOfManyRowsIsWrittenWhole)
{
    RunInto(QStringLiteral("many"), ManyNotesDsn);
    const QStringList rows = OutRows(QStringLiteral("StudentNotes.qtb"));
    QSet<QString> keys;
    int bulk = 0;
    for (const QString& row : rows) {
        const QStringList fields = Fields(row);
        keys.insert(fields.value(1));
        if (fields.value(3).startsWith(QStringLiteral("Bulk ")) && fields.value(0) == QStringLiteral("3") &&
            fields.value(4) == QStringLiteral("Note ") + fields.value(3).mid(5))
            ++bulk;
    }
    EXPECT_EQ(bulk, kManyNotes);
    EXPECT_EQ(keys.size(), rows.size());
}

}  // namespace
