// The user-defined fields of students and contacts over a school's nights, as
// the host imports them: between the nights the school adds a field, removes
// one, renames one and drops the column of another, turns fields on in the
// custom-field files, and runs with the side filtered now and then. After
// every night the host, reading the master file and the files it includes,
// must find the data file's columns named as the file holds them, each value
// under its own field, and the fields the school turned on still on for as
// long as they exist. The custom-field file itself must be the one a first
// run writes, but for the lines the school turned on.

#include "ExportRunFixture.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <sqlite3.h>

#include <memory>

#include "QtTestText.h"

namespace {

const QString ContactDsn = QStringLiteral("vesk_custom_contact");
const QString StudentDsn = QStringLiteral("vesk_custom_student");
const QString FilteredFirstDsn = QStringLiteral("vesk_custom_filtered_first");

// A field line as a first run writes it, commented out: directive, name.
const QRegularExpression DefaultFieldLine(QStringLiteral("^//(#custom\\w+) \"([^\"]*)\" "));
// A field line the host reads: the field's name.
const QRegularExpression ActiveFieldLine(QStringLiteral("^\\s*#custom\\w+\\s+\"([^\"]*)\""));

// One kind of user-defined field and how the school changes it.
struct Side {
    const char* name;
    QString filter;
    QString configFile;
    QString dataFile;
    // The data file's key column, and the prefixes of its field columns and
    // of the fields' names: a field's column is the column prefix followed
    // by its source column, its name the name prefix followed by the same.
    QString keyColumn;
    QString columnPrefix;
    QString namePrefix;
    QString userTable;
    QString userKey;
    // A field that sorts first, with a value for some rows.
    QString addField;
    // One field's row gone, one column renamed with its row, one column
    // dropped while its row stays.
    QString removeRenameDrop;
    // The removed field's row back.
    QString restore;
    // The lines the school turns on after the first night (the field's
    // name, the line as the school leaves it): one field kept throughout,
    // then the removed, the renamed and the dropped one.
    QList<QPair<QString, QString>> turnedOn;
};

const Side ContactSide = {
    "contacts",
    QStringLiteral("--filtercontact=true"),
    QStringLiteral("ContactCustomConfig.txt"),
    QStringLiteral("ContactCustom.qtb"),
    QStringLiteral("ConKey"),
    QStringLiteral("ConContact"),
    QStringLiteral("Contact"),
    QStringLiteral("UserContact"),
    QStringLiteral("iContactID"),
    QStringLiteral("ALTER TABLE UserContact ADD COLUMN cAllergy TEXT;"
                   "UPDATE UserContact SET cAllergy = 'Peanuts' WHERE iContactID % 3 = 1;"
                   "INSERT INTO Fields (iFieldsID, cAlias, cFieldName, cCaption, idatatypesid)"
                   " VALUES (90, 'UserContact', 'cAllergy', 'Allergy', 101);"),
    QStringLiteral("DELETE FROM Fields WHERE iFieldsID = 41;"
                   "ALTER TABLE UserContact RENAME COLUMN cCalled TO cLastCall;"
                   "UPDATE Fields SET cFieldName = 'cLastCall' WHERE iFieldsID = 47;"
                   "ALTER TABLE UserContact DROP COLUMN cCustodyNote;"),
    QStringLiteral("INSERT INTO Fields (iFieldsID, cAlias, cFieldName, cCaption, idatatypesid)"
                   " VALUES (41, 'UserContact', 'nScore', 'Score', 161);"),
    {{QStringLiteral("ContactcEmployer"), QStringLiteral("#customcomfield \"ContactcEmployer\" \"Employer\" \"\"")},
     {QStringLiteral("ContactnScore"), QStringLiteral("#customhiddenfield \"ContactnScore\" \"Contact Score\" \"\"")},
     {QStringLiteral("ContactcCalled"), QStringLiteral("  #customcomfield \"ContactcCalled\" \"Called\" \"\"")},
     {QStringLiteral("ContactcCustodyNote"),
      QStringLiteral("#customcomfield \"ContactcCustodyNote\" \"Custody note\" \"\"")}},
};

const Side StudentSide = {
    "students",
    QStringLiteral("--filterstudent=true"),
    QStringLiteral("StudentCustomConfig.txt"),
    QStringLiteral("StudentCustom.qtb"),
    QStringLiteral("StdKey"),
    QStringLiteral("StdStud"),
    QStringLiteral("Stud"),
    QStringLiteral("UserStudent"),
    QStringLiteral("iStudentID"),
    QStringLiteral("ALTER TABLE UserStudent ADD COLUMN cAllergy TEXT;"
                   "UPDATE UserStudent SET cAllergy = 'Peanuts' WHERE iStudentID % 3 = 1;"
                   "INSERT INTO Fields (iFieldsID, cAlias, cFieldName, cCaption, idatatypesid)"
                   " VALUES (91, 'UserStudent', 'cAllergy', 'Allergy', 101);"),
    QStringLiteral("DELETE FROM Fields WHERE iFieldsID = 6;"
                   "ALTER TABLE UserStudent RENAME COLUMN cBusRoute TO cRoute;"
                   "UPDATE Fields SET cFieldName = 'cRoute' WHERE iFieldsID = 1;"
                   "ALTER TABLE UserStudent DROP COLUMN dEnrolled;"),
    QStringLiteral("INSERT INTO Fields (iFieldsID, cAlias, cFieldName, cCaption, idatatypesid)"
                   " VALUES (6, 'userstudent', 'cHouse', 'House', 101);"),
    {{QStringLiteral("StudnAwards"), QStringLiteral("#customgradefield \"StudnAwards\" \"Awards\" \"\"")},
     {QStringLiteral("StudcHouse"), QStringLiteral("#customschoolfield \"StudcHouse\" \"House\" \"\"")},
     {QStringLiteral("StudcBusRoute"), QStringLiteral("#custombasicfield\t\"StudcBusRoute\" \"Bus\" \"\"")},
     {QStringLiteral("StuddEnrolled"), QStringLiteral("#custombasicfield \"StuddEnrolled\" \"Enrolled\" \"\"")}},
};

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The text of a source column per key, as the source holds it (NULL as
// empty text).
QMap<QString, QString> SourceTexts(const QString& database, const Side& side, const QString& column)
{
    QMap<QString, QString> texts;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(database.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(side.userKey, column, side.userTable);
    sqlite3_stmt* statement = nullptr;
    if (opened != SQLITE_OK ||
        sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot read " << sql.toStdString() << ": " << sqlite3_errmsg(db.get());
        return texts;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        texts.insert(QString::number(sqlite3_column_int64(statement, 0)), QString::fromUtf8(value ? value : ""));
    }
    sqlite3_finalize(statement);
    return texts;
}

// The lines of a custom-field file (CR LF taken off, the one bare LF of the
// instructions kept inside its line), and back.
QList<QByteArray> Lines(const QByteArray& bytes)
{
    return bytes.split('\n');
}

QByteArray Joined(const QList<QByteArray>& lines)
{
    return lines.join('\n');
}

// The names of the fields a first run lists in a custom-field file.
QStringList FieldNames(const QByteArray& bytes)
{
    QStringList names;
    for (const QByteArray& line : Lines(bytes)) {
        const QRegularExpressionMatch m = DefaultFieldLine.match(QString::fromLatin1(line));
        if (m.hasMatch())
            names.append(m.captured(2));
    }
    return names;
}

// The file with the first-run line of the field replaced by the school's;
// false when the file lists no such field.
bool WithSchoolLine(QByteArray& bytes, const QString& name, const QString& schoolLine)
{
    QList<QByteArray> lines = Lines(bytes);
    for (QByteArray& line : lines) {
        const QRegularExpressionMatch m = DefaultFieldLine.match(QString::fromLatin1(line));
        if (m.hasMatch() && m.captured(2) == name) {
            line = schoolLine.toLatin1() + '\r';
            bytes = Joined(lines);
            return true;
        }
    }
    return false;
}

class ExportRunCustomFields : public ExportRunFixture
{
protected:
    static void SetUpTestSuite()
    {
        BuildSources({{ContactDsn, QString()}, {StudentDsn, QString()}, {FilteredFirstDsn, QString()}});
    }

    void SetUp() override
    {
        ExportRunFixture::SetUp();
        env_ = {LeakCheckOff()};
    }

    // The custom-field file a first run writes into an empty folder from the
    // source as it is now.
    QByteArray FirstRunFile(const QString& dsn, const Side& side)
    {
        const QString folder = out_;
        out_ = sandbox_.filePath(QStringLiteral("first-run-%1").arg(++firstRuns_));
        const ChildProcess::Result r = Run(dsn);
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        const QByteArray bytes = Bytes(Out(side.configFile));
        out_ = folder;
        return bytes;
    }

    // The school turns fields on: each first-run line becomes its own.
    void TurnOn(const Side& side, QMap<QString, QString>& school)
    {
        QByteArray bytes = Bytes(Out(side.configFile));
        for (const auto& [name, line] : side.turnedOn) {
            ASSERT_TRUE(WithSchoolLine(bytes, name, line)) << name.toStdString();
            school.insert(name, line);
        }
        ASSERT_TRUE(WriteFile(Out(side.configFile), bytes));
    }

    // One night, with the side filtered or not, and what the host then finds.
    // school holds the lines the school turned on, by field; a field the run
    // no longer lists takes its line with it.
    void Night(const QString& dsn, const Side& side, QMap<QString, QString>& school, bool filtered)
    {
        SCOPED_TRACE(std::string(side.name) + (filtered ? ", filtered" : ""));
        const QByteArray before = Bytes(Out(side.configFile));
        const ChildProcess::Result r = Run(dsn, Clock, filtered ? QStringList{side.filter} : QStringList());
        ASSERT_EQ(r.code, 0) << r.out.toStdString();
        if (filtered) {
            // The host reads nothing of the side; the file waits as the
            // school left it.
            EXPECT_EQ(Header(side.dataFile), QStringList());
            EXPECT_EQ(Bytes(Out(side.configFile)), before);
            return;
        }
        CheckImport(dsn, side, school);
    }

    // What an unfiltered night leaves of the side: the custom-field file a
    // first run writes, with the school's lines of the fields it lists, and
    // the data file as the host reads it.
    void CheckImport(const QString& dsn, const Side& side, QMap<QString, QString>& school)
    {
        QByteArray expected = FirstRunFile(dsn, side);
        const QStringList listed = FieldNames(expected);
        for (auto it = school.begin(); it != school.end();) {
            if (!listed.contains(it.key())) {
                it = school.erase(it);
                continue;
            }
            WithSchoolLine(expected, it.key(), it.value());
            ++it;
        }
        EXPECT_EQ(QString::fromLatin1(Bytes(Out(side.configFile))), QString::fromLatin1(expected));
        CheckHostView(dsn, side);
    }

    // The data file as the host reads it through its header block.
    void CheckHostView(const QString& dsn, const Side& side)
    {
        const QStringList header = Header(side.dataFile);
        ASSERT_FALSE(header.isEmpty()) << "the host finds no header for " << side.dataFile.toStdString();
        const qsizetype key = header.indexOf(side.keyColumn);
        ASSERT_GE(key, 0);
        const QStringList rows = OutRows(side.dataFile);
        ASSERT_FALSE(rows.isEmpty());
        QList<QStringList> table;
        for (const QString& row : rows) {
            table.append(Fields(row));
            EXPECT_EQ(table.last().size(), header.size()) << "a line as wide as the header: " << row.toStdString();
        }

        // Every text field under its own name, row by row.
        int checked = 0;
        for (qsizetype c = 0; c < header.size(); ++c) {
            if (!header.at(c).startsWith(side.columnPrefix + QLatin1Char('c')))
                continue;
            const QMap<QString, QString> source =
                SourceTexts(SourcePath(dsn), side, header.at(c).mid(side.columnPrefix.size()));
            for (const QStringList& fields : table) {
                if (fields.size() == header.size()) {
                    EXPECT_EQ(fields.at(c), source.value(fields.at(key)))
                        << header.at(c).toStdString() << " of " << fields.at(key).toStdString();
                }
            }
            ++checked;
        }
        EXPECT_GE(checked, 2);

        // Every field the host is told to import has its column.
        for (const QString& line : Rows(Out(side.configFile))) {
            const QRegularExpressionMatch m = ActiveFieldLine.match(line);
            if (m.hasMatch()) {
                EXPECT_TRUE(header.contains(side.columnPrefix + m.captured(1).mid(side.namePrefix.size())))
                    << line.toStdString();
            }
        }
    }

    // The school's nights on one side.
    void Nights(const QString& dsn, const Side& side)
    {
        QMap<QString, QString> school;
        Night(dsn, side, school, false);
        TurnOn(side, school);
        ASSERT_TRUE(RunSourceSql(dsn, side.addField));
        Night(dsn, side, school, false);
        ASSERT_TRUE(RunSourceSql(dsn, side.removeRenameDrop));
        Night(dsn, side, school, false);
        // Only the field kept throughout is still on.
        EXPECT_EQ(school.keys(), QStringList{side.turnedOn.first().first});
        Night(dsn, side, school, true);
        ASSERT_TRUE(RunSourceSql(dsn, side.restore));
        Night(dsn, side, school, false);
        EXPECT_EQ(school.keys(), QStringList{side.turnedOn.first().first});
    }

    int firstRuns_ = 0;
};

TEST_F(ExportRunCustomFields, ContactFieldsAddedRemovedRenamedAndDroppedKeepTheirHeader)
{
    Nights(ContactDsn, ContactSide);
}

TEST_F(ExportRunCustomFields, StudentFieldsAddedRemovedRenamedAndDroppedKeepTheirHeader)
{
    Nights(StudentDsn, StudentSide);
}

// A first run with both sides filtered leaves the custom-field files without
// fields; the unfiltered nights after it are imported all the same.
TEST_F(ExportRunCustomFields, AFilteredFirstRunLocksNoLaterRunOut)
{
    const ChildProcess::Result r = Run(FilteredFirstDsn, Clock, {ContactSide.filter, StudentSide.filter});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    for (const Side* side : {&ContactSide, &StudentSide}) {
        EXPECT_TRUE(Header(side->dataFile).isEmpty());
        EXPECT_TRUE(FieldNames(Bytes(Out(side->configFile))).isEmpty());
    }
    ChildProcess::Result next = Run(FilteredFirstDsn);
    ASSERT_EQ(next.code, 0) << next.out.toStdString();
    QMap<QString, QString> schools[2];
    const Side* sides[2] = {&ContactSide, &StudentSide};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sides[i]->name);
        CheckImport(FilteredFirstDsn, *sides[i], schools[i]);
        TurnOn(*sides[i], schools[i]);
    }
    next = Run(FilteredFirstDsn);
    ASSERT_EQ(next.code, 0) << next.out.toStdString();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sides[i]->name);
        CheckImport(FilteredFirstDsn, *sides[i], schools[i]);
        EXPECT_EQ(schools[i].size(), sides[i]->turnedOn.size());
    }
}

}  // namespace
