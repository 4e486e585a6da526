// Data files a run no longer writes, after a night that wrote them: a filter
// turned on, or a source table gone. The master file stops listing them, and
// they must leave the import folder with it (conduct notes and medical memos
// of the night before must not stay beside an import that leaves them out),
// while every other file stays: the other data files, the update files, the
// custom-field files the school edits, and files the program does not know.
// A run that fails before its master file is in place removes nothing.

#include "ExportRunFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ImportFolder.h"
#include "QtTestText.h"

namespace {

const QString Dsn = QStringLiteral("vesk_filtered_files");
// Changed between two nights by its test.
const QString ChangingDsn = QStringLiteral("vesk_filtered_files_changing");

// Files the school or another program keeps in the import folder.
const QStringList ForeignFiles = {QStringLiteral("Notes.qtb"), QStringLiteral("StuMedCond.qtb.old"),
                                  QStringLiteral("StudentMed")};

QStringList Qtb(const char* names)
{
    QStringList files;
    for (const QString& name : QString::fromLatin1(names).split(QLatin1Char(' ')))
        files.append(name + QStringLiteral(".qtb"));
    return files;
}

// A filter and the data files it leaves out.
struct FilteredGroup {
    QStringList options;
    QStringList files;
};

const QList<FilteredGroup> Groups = {
    {{QStringLiteral("--filterstudent=true")},
     Qtb("StudentLegal StudentNotes StudentLockers StudentPhysAddr StudentHomeRoom StudentCustom")},
    {{QStringLiteral("--filtercontact=true")}, Qtb("ConPhysAddr ContactCustom StudentDoctor")},
    {{QStringLiteral("--filtergrades=true")}, Qtb("StudentGrades StuGradesHist")},
    {{QStringLiteral("--filterhealthcond=true")}, Qtb("StuMedCond StudentMed")},
    {{QStringLiteral("--filterhealthhist=true")},
     Qtb("StudentMedTreat StudentMedImmun StudentMedications StudentMedHist")},
    {{QStringLiteral("--filterconduct=true")},
     Qtb("ConductInType ConductOutType ConductInType2 ConductOutType2 ConductIncident StudentCndInfractions "
         "ConductOutcome ConductSuspensions SuspensionResolu")},
    {{QStringLiteral("--filterstaff=true")}, Qtb("StaffPhysAddr")},
    {{QStringLiteral("--filterperiod=true"), QStringLiteral("--filterdaily=true")}, Qtb("AttCodes")},
    // Both filters on, as a school turns off what it will not send.
    {{QStringLiteral("--filterhealthcond=true"), QStringLiteral("--filterconduct=true")},
     Qtb("StuMedCond StudentMed ConductInType ConductOutType ConductInType2 ConductOutType2 ConductIncident "
         "StudentCndInfractions ConductOutcome ConductSuspensions SuspensionResolu")},
};

class ExportRunFilteredFiles : public ExportRunFixture
{
protected:
    static void SetUpTestSuite() { built_ = BuildSources({{Dsn, QString()}, {ChangingDsn, QString()}}); }

    static void TearDownTestSuite()
    {
        delete night_;
        night_ = nullptr;
        ExportRunFixture::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
        env_ = {LeakCheckOff()};
        if (!night_) {
            night_ = new QTemporaryDir();
            const QString folder = out_;
            out_ = night_->path();
            const ChildProcess::Result r = Run(Dsn);
            out_ = folder;
            ASSERT_EQ(r.code, 0) << r.out.toStdString();
        }
    }

    // The folder of an unfiltered night, with the school's own files added,
    // as the next night finds it.
    void AfterAnUnfilteredNight(const QString& name)
    {
        out_ = sandbox_.filePath(name);
        ASSERT_TRUE(ImportFolder::Copy(night_->path(), out_));
        for (const QString& file : ForeignFiles) {
            QFile foreign(Out(file));
            ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
            foreign.write("the school's\r\n");
        }
    }

    static QStringList NightFiles()
    {
        return QDir(night_->path()).entryList(QDir::Files, QDir::Name);
    }

    static bool built_;
    static QTemporaryDir* night_;
};

bool ExportRunFilteredFiles::built_ = false;
QTemporaryDir* ExportRunFilteredFiles::night_ = nullptr;

TEST_F(ExportRunFilteredFiles, AFilterTurnedOnRemovesTheDataFilesOfItsGroupAndNothingElse)
{
    ASSERT_TRUE(NightFiles().contains(QStringLiteral("Update 20260310090000.QMV")));
    int n = 0;
    for (const FilteredGroup& group : Groups) {
        SCOPED_TRACE(group.options.join(QLatin1Char(' ')).toStdString());
        AfterAnUnfilteredNight(QStringLiteral("night%1").arg(++n));
        const ChildProcess::Result r = Run(Dsn, Clock, group.options);
        ASSERT_EQ(r.code, 0) << r.out.toStdString();

        const QStringList files = OutFiles(QStringLiteral("*"));
        const QString log = LogText();
        for (const QString& file : group.files) {
            ASSERT_TRUE(NightFiles().contains(file)) << file.toStdString();
            EXPECT_FALSE(files.contains(file)) << file.toStdString();
            EXPECT_TRUE(Header(file).isEmpty()) << file.toStdString();
            EXPECT_EQ(log.count(QStringLiteral("Removed %1, which this export does not write.").arg(file)), 1)
                << file.toStdString();
        }
        for (const QString& file : NightFiles() + ForeignFiles) {
            if (!group.files.contains(file)) {
                EXPECT_TRUE(files.contains(file)) << file.toStdString();
            }
        }
        EXPECT_EQ(log.count(QStringLiteral("Removed ")), group.files.size());
    }
}

// A step whose source table is gone writes no data file either.
TEST_F(ExportRunFilteredFiles, AStepWhoseTableIsGoneLeavesNoFileOfAnEarlierNight)
{
    ChildProcess::Result r = Run(ChangingDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    ASSERT_FALSE(OutRows(QStringLiteral("ContactCustom.qtb")).isEmpty());
    ASSERT_TRUE(RunSourceSql(ChangingDsn, QStringLiteral("DROP TABLE UserContact;")));

    r = Run(ChangingDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("Skipping Student Custom because UserContact does not exist.")));
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("ContactCustom.qtb"))));
    EXPECT_TRUE(Header(QStringLiteral("ContactCustom.qtb")).isEmpty());
    // The school's custom-field file stays for when the table is back.
    EXPECT_TRUE(QFileInfo::exists(Out(QStringLiteral("ContactCustomConfig.txt"))));
}

// A filtered run that fails before its master file is in place leaves the
// night before whole: its master file still lists the group's files.
TEST_F(ExportRunFilteredFiles, AFilteredRunThatFailsBeforeItsMasterFileRemovesNothing)
{
    AfterAnUnfilteredNight(QStringLiteral("failing"));
    preload_ = {QStringLiteral(FILE_FAULTS)};
    env_.append({QStringLiteral("VESK_FIU_ENABLE"),
                 QStringLiteral("enable name=vesk/write/Vesk.QMX.tmp,failnum=28,failinfo=0")});
    const ChildProcess::Result r =
        Run(Dsn, Clock, {QStringLiteral("--filterhealthcond=true"), QStringLiteral("--filterconduct=true")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(readAll(Out(StatusFile)).contains(QStringLiteral("\tFailed\t")));

    EXPECT_EQ(readAll(Out(MasterFile)), readAll(night_->filePath(MasterFile)));
    for (const QString& file : Groups.last().files) {
        EXPECT_FALSE(Header(file).isEmpty()) << file.toStdString();
        EXPECT_EQ(readAll(Out(file)), readAll(night_->filePath(file))) << file.toStdString();
    }
    EXPECT_FALSE(LogText().contains(QStringLiteral("Removed ")));
}

}  // namespace
