// A whole export as the host runs it: the real program, started as a child
// process with its clock fixed, reads the generated school database through
// the SQLite ODBC driver and writes the import-file set into a fresh folder.

#include "ExportRunFixture.h"
#include "HostEncoding.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include "QtTestText.h"

namespace {

const QString SchoolDsn = QStringLiteral("vesk_school");
// The same rows under another data source name.
const QString CopyDsn = QStringLiteral("vesk_copy");
// The school without its homeroom table, which a late export step reads.
const QString BrokenDsn = QStringLiteral("vesk_broken");

class ExportRun : public ExportRunFixture
{
protected:
    static void SetUpTestSuite()
    {
        built_ = BuildSources({{SchoolDsn, QString()},
                               {CopyDsn, QString()},
                               {BrokenDsn, QStringLiteral("DROP TABLE Homeroom;")}});
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
    }

    static bool built_;
};

bool ExportRun::built_ = false;

TEST_F(ExportRun, AFullExportWritesTheImportSetTheHostReads)
{
    const ChildProcess::Result r = Run(SchoolDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.ErrLines().isEmpty()) << r.err.toStdString();

    const QStringList lines = r.HostLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), QStringLiteral("inc_progress\tStarting Execution..."));
    EXPECT_TRUE(lines.contains(QStringLiteral("inc_progress\tReading Student Demographics...")));
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({QStringLiteral("inc_progress\tExport complete."), QStringLiteral("end_progress"),
                           QStringLiteral("bridge_complete")}));

    EXPECT_EQ(readAll(Out(StatusFile)), QStringLiteral("2026/03/10 09:00:00\tSucceeded\tSucceeded\r\n"));
    EXPECT_TRUE(QFileInfo::exists(Out(FinishedFile)));

    // Neither the password nor the form the host passed it in.
    const QString log = LogText();
    EXPECT_FALSE(log.isEmpty());
    for (const QString& text : {r.out, r.err, log}) {
        EXPECT_FALSE(text.contains(Password));
        EXPECT_FALSE(text.contains(EncodeForHost(Password)));
    }

    // Every file the master file names, itself or through a file it
    // includes, is there, and every row of a data file has as many fields as
    // the header line above its include (a line of Terms.qtb has one more:
    // its running number, which the header does not name); every data file
    // is named.
    const QStringList master = Rows(Out(MasterFile));
    ASSERT_FALSE(master.isEmpty());
    EXPECT_TRUE(master.contains(QStringLiteral("#pragma exportdate \"20260310\"")));
    const QRegularExpression include(QStringLiteral("^#include \"(.+)\"$"));
    QStringList toScan = {MasterFile};
    QStringList dataFiles;
    QMap<QString, QString> studentColumn;
    while (!toScan.isEmpty()) {
        const QStringList lines = Rows(Out(toScan.takeFirst()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = include.match(lines.at(i));
            if (!m.hasMatch())
                continue;
            const QString name = m.captured(1);
            ASSERT_TRUE(QFileInfo::exists(Out(name))) << name.toStdString();
            if (!name.endsWith(QStringLiteral(".qtb"))) {
                toScan.append(name);
                continue;
            }
            ASSERT_GT(i, 0);
            dataFiles.append(name);
            studentColumn[name] = lines.at(i - 1).section(QLatin1Char('\t'), 0, 0);
            const qsizetype fields = lines.at(i - 1).count(QLatin1Char('\t')) + 1 +
                                     (name == QStringLiteral("Terms.qtb") ? 1 : 0);
            for (const QString& row : Rows(Out(name)))
                EXPECT_EQ(row.count(QLatin1Char('\t')) + 1, fields) << name.toStdString() << ": " << row.toStdString();
        }
    }
    dataFiles.sort();
    EXPECT_EQ(dataFiles, OutFiles(QStringLiteral("*.qtb")));

    // Students 1 to 20 of the generated school, less those the export leaves
    // out: 4 leaves today, 6 left before, 5 and 18 are not current, 10 and 20
    // belong to the other school, 11 has no name. 7 is on the shared school 0.
    QStringList keys;
    for (const QString& row : Rows(Out(QStringLiteral("Students.qtb"))))
        keys.append(row.section(QLatin1Char('\t'), 0, 0));
    EXPECT_EQ(keys, QStringLiteral("1 2 3 7 8 9 12 13 14 15 16 17 19").split(QLatin1Char(' ')));

    // Every other student file holds rows of those students only.
    for (const QString& name : dataFiles) {
        const QString column = studentColumn.value(name);
        if (column != QStringLiteral("StdKey") && column != QStringLiteral("NoteStdRef"))
            continue;
        for (const QString& row : Rows(Out(name)))
            EXPECT_TRUE(keys.contains(row.section(QLatin1Char('\t'), 0, 0))) << name.toStdString() << ": " << row.toStdString();
    }

    EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")), QStringList({QStringLiteral("Update 20260310090000.QMV")}));
    EXPECT_TRUE(Rows(Out(QStringLiteral("Update 20260310090000.QMV")))
                    .contains(QStringLiteral("#pragma update \"20260310090000\"")));

    const QString runState = readAll(Out(RunStateFile));
    EXPECT_TRUE(runState.contains(QStringLiteral("<LastDSN LastDSNValue=\"vesk_school\"/>"))) << runState.toStdString();
    EXPECT_TRUE(runState.contains(QStringLiteral("<LastSchoolNumber LastSchoolNumberValue=\"1\"/>")));
}

TEST_F(ExportRun, ASecondRunKnowsTheConfigurationAndAChangedSourceStartsAfresh)
{
    ASSERT_EQ(Run(SchoolDsn).code, 0);
    const QString firstUpdate = QStringLiteral("Update 20260310090000.QMV");

    // Same settings an hour later: the earlier update file stays beside the new one.
    ChildProcess::Result r = Run(SchoolDsn, QStringLiteral("2026-03-10 10:00:00"));
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("Bridge Configuration Did Not Change.")));
    EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")),
              QStringList({firstUpdate, QStringLiteral("Update 20260310100000.QMV")}));

    // Another data source: the change is logged, the old update files go and
    // the export is written in full from the new source.
    const QString studentsBefore = readAll(Out(QStringLiteral("Students.qtb")));
    r = Run(CopyDsn, QStringLiteral("2026-03-10 11:00:00"));
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("DSN Changed. Old=vesk_school new=vesk_copy")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Bridge Configuration Changed.")));
    EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")), QStringList({QStringLiteral("Update 20260310110000.QMV")}));
    EXPECT_EQ(readAll(Out(QStringLiteral("Students.qtb"))), studentsBefore);
    EXPECT_TRUE(readAll(Out(RunStateFile)).contains(QStringLiteral("<LastDSN LastDSNValue=\"vesk_copy\"/>")));
}

// A table missing from the source stops the run: the host sees failure, and
// nothing claims the set is complete.
TEST_F(ExportRun, AMissingTableFailsTheRunWithoutAMasterFile)
{
    const ChildProcess::Result r = Run(BrokenDsn);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.HostLinesStartingWith(QStringLiteral("bridge_complete")).isEmpty()) << r.out.toStdString();
    EXPECT_EQ(readAll(Out(StatusFile)), QStringLiteral("2026/03/10 09:00:00\tFailed\tFailed on extraction.\r\n"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Table does not exist : Homeroom")));
    EXPECT_FALSE(QFileInfo::exists(Out(MasterFile)));
    EXPECT_FALSE(QFileInfo::exists(Out(RunStateFile)));
    EXPECT_TRUE(OutFiles(QStringLiteral("*.QMV")).isEmpty());
    // What the earlier steps read stays for the support staff to look at.
    EXPECT_FALSE(Rows(Out(QStringLiteral("Students.qtb"))).isEmpty());
}

// A host that closes the program's standard input, output and error: the
// files the run opens must not take their places, or the host lines and the
// console log would be written into them. The clock runs: the library that
// fixes it fills the three places itself.
TEST_F(ExportRun, ARunStartedWithoutStandardChannelsKeepsItsFilesApart)
{
    ChildProcess child = Child(QString());
    child.CloseStandardChannels();
    const ChildProcess::Result r = child.Run(RunArguments(SchoolDsn));
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(readAll(Out(StatusFile)).endsWith(QStringLiteral("\tSucceeded\tSucceeded\r\n")));
    ASSERT_TRUE(LogText().contains(QStringLiteral("Reading Student Demographics...")));
    const QRegularExpression hostLine(QStringLiteral("^(log\t|inc_progress|start_progress|end_progress|bridge_complete)"),
                                      QRegularExpression::MultilineOption);
    for (const QString& name : OutFiles(QStringLiteral("*")))
        EXPECT_FALSE(readAll(Out(name)).contains(hostLine)) << name.toStdString();
}

}  // namespace
