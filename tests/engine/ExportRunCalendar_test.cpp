// The calendar, the school structure, the courses and the sections of a whole
// export: the real program reads the generated school (20 students, today
// 2026-03-10, so the school year 2025-09-01 to 2026-06-30) and writes ten
// data files, each checked line by line against what that school must give.
// Of its tracks, 1 and 2 are followed by included students; 3 ended last
// year, 4 belongs to another school and 5, of school 0, has no students.

#include "ExportRunFixture.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include "QtTestText.h"

namespace {

const QString SchoolDsn = QStringLiteral("vesk_school");

// The data files are Windows-1252: read byte for byte, each byte one
// character.
QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList Sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// The calendar the generated school gives both included tracks: every day of
// the school year, weekends without a day number, the winter break 'H', the
// 15th of a month 'N', the school days counting through a six-day cycle;
// and the one day of track 2 that lost its date.
QStringList ExpectedCalendar()
{
    QStringList lines;
    for (const QString& track : {QStringLiteral("1"), QStringLiteral("2")}) {
        int schoolDays = 0;
        for (QDate day(2025, 9, 1); day <= QDate(2026, 6, 30); day = day.addDays(1)) {
            const QString date = day.toString(QStringLiteral("yyyyMMdd"));
            const QString monthDay = day.toString(QStringLiteral("MM-dd"));
            QString fields;
            if (day.dayOfWeek() >= 6)
                fields = QStringLiteral("Weekend\t\t0");
            else if (monthDay >= QStringLiteral("12-22") || monthDay <= QStringLiteral("01-02"))
                fields = QStringLiteral("Vacation Day\t\t0");
            else if (day.day() == 15)
                fields = QStringLiteral("Non-Instructional Day\t\t0");
            else {
                const QString number = QString::number(schoolDays++ % 6 + 1);
                fields = QStringLiteral("Day %1\t%2-%1\t1").arg(number, track);
            }
            lines.append(track + QLatin1Char('\t') + date + QLatin1Char('\t') + fields);
        }
    }
    lines.append(QStringLiteral("2\t\tDay 1\t2-1\t1"));
    return lines;
}

class ExportRunCalendar : public ExportRunFixture
{
protected:
    static void SetUpTestSuite() { built_ = BuildSources({{SchoolDsn, QString()}}); }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
    }

    QStringList OutLines(const QString& name) const { return Lines(Out(name)); }

    static bool built_;
};

bool ExportRunCalendar::built_ = false;

TEST_F(ExportRunCalendar, TheCalendarAndTheSectionsOfTheIncludedTracksAreExported)
{
    const ChildProcess::Result r = Run(SchoolDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    // The ten tables come first, in this order, each with its header block in
    // the master file and its job text for the host; the students follow.
    const struct {
        const char* title;
        const char* file;
        const char* header;
    } tables[] = {
        {"Calendar", "Calendar.qtb", "CalKey CalDate CalDateDesc CalDateDayRef CalDateAttValue"},
        {"Report Periods", "Terms.qtb", "TermKey TermName TermStartDate TermEndDate TermCalRef"},
        {"Days", "Days.qtb", "DayKey DayName DayCalRef"},
        {"Periods", "Periods.qtb", "PerKey PerCalRef PerName PerCode PerStartTime PerEndTime PerOrder"},
        {"Grading Periods", "Bins.qtb", "BinKey BinName BinStartDate BinEndDate BinCalRef"},
        {"Courses", "Courses.qtb", "CrsKey CrsName CrsSubject"},
        {"Sections", "Sections.qtb", "SecKey SecCrsRef SecCredits"},
        {"Sections Teachers", "SectionStaff.qtb", "SecKey SecStaffRef"},
        {"Sections Periods", "SectionSchedule.qtb", "SecKey SecPerRef SecCalRef SecDayRef SecTermRef"},
        {"Sections Room", "SectionRooms.qtb", "SecKey SecRoom"},
    };
    QStringList blocks;
    const QStringList master = Rows(Out(MasterFile));
    for (qsizetype i = 2; i < master.size(); ++i) {
        if (master.at(i).startsWith(QStringLiteral("#include \"")) && master.at(i - 2).startsWith(QStringLiteral("// ")))
            blocks.append(master.at(i - 2) + QLatin1Char('|') + master.at(i - 1) + QLatin1Char('|') + master.at(i));
    }
    QStringList expectedBlocks;
    QStringList expectedJobs;
    for (const auto& t : tables) {
        expectedBlocks.append(QStringLiteral("// %1|%2|#include \"%3\"")
                                  .arg(QLatin1String(t.title), QString::fromLatin1(t.header).replace(' ', '\t'),
                                       QLatin1String(t.file)));
        expectedJobs.append(QStringLiteral("inc_progress\tReading %1...").arg(QLatin1String(t.title)));
    }
    EXPECT_EQ(blocks.mid(0, expectedBlocks.size()), expectedBlocks);
    // The job texts of the look-up fillers come before them.
    const QStringList jobs = r.HostLinesStartingWith(QStringLiteral("inc_progress\tReading "));
    EXPECT_EQ(jobs.mid(jobs.indexOf(expectedJobs.first()), expectedJobs.size() + 1),
              expectedJobs + QStringList({QStringLiteral("inc_progress\tReading Student Demographics...")}));

    EXPECT_EQ(Sorted(OutLines(QStringLiteral("Calendar.qtb"))), Sorted(ExpectedCalendar()));

    // Tracks 1 (two terms: a Year line) and 2 (one term), numbered in the
    // order read; the terms of tracks 3, 4 and 5 neither appear nor count.
    const QStringList terms = {
        QStringLiteral("1\tTerm 1\t20250901\t20251221\t1\t1"),
        QStringLiteral("2\tTerm 2\t20260105\t20260630\t1\t2"),
        QStringLiteral("3\tFull Year\t20250901\t20260630\t2\t3"),
        QStringLiteral("YR1\tYear\t20250901\t20260630\t1\t0"),
    };
    EXPECT_EQ(OutLines(QStringLiteral("Terms.qtb")), terms);

    QStringList days;
    for (const char* track : {"1", "2"}) {
        for (int day = 1; day <= 6; ++day)
            days.append(QStringLiteral("%1-%2\tDay %2\t%1").arg(QLatin1String(track)).arg(day));
    }
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("Days.qtb"))), Sorted(days));

    // Five blocks on both tracks, from 08:30 every 65 minutes; the lunch
    // period has no block number (no order) and an en dash in its name, the
    // flex block a line break.
    QStringList periods;
    const char* generated[][4] = {
        {"Block 1", "1", "0830", "0930"},     {"Period 2", "2", "0935", "1035"},
        {"3rd period", "3rd", "1040", "1140"}, {"BLOCK", "", "1145", "1245"},
        {"Homeroom Block", "Homeroom", "1250", "1350"},
    };
    for (const char* track : {"1", "2"}) {
        for (int k = 1; k <= 5; ++k) {
            const auto& b = generated[k - 1];
            periods.append(QStringLiteral("%1-%2\t%1\t%3\t%4\t%5\t%6\t%2")
                               .arg(QLatin1String(track), QString::number(k), QLatin1String(b[0]),
                                    QLatin1String(b[1]), QLatin1String(b[2]), QLatin1String(b[3])));
        }
    }
    periods.append(QString::fromLatin1("1-\t1\tMidi \x96 Lunch Period\tMidi \x96 Lunch\t1355\t1425\t"));
    periods.append(QStringLiteral("2-6\t2\tFlex  Block\tFlex\t1430\t1500\t6"));
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("Periods.qtb"))), Sorted(periods));

    // Two grading periods for each term of tracks 1 and 2.
    const QStringList bins = {
        QStringLiteral("1\tTerm 1 Midterm\t20250901\t20251031\t1"),
        QStringLiteral("2\tTerm 1 Final\t20251101\t20251221\t1"),
        QStringLiteral("3\tTerm 2 Midterm\t20260105\t20260306\t1"),
        QStringLiteral("4\tTerm 2 Final\t20260307\t20260630\t1"),
        QStringLiteral("5\tFull Year Midterm\t20250901\t20251031\t2"),
        QStringLiteral("6\tFull Year Final\t20251101\t20260630\t2"),
    };
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("Bins.qtb"))), Sorted(bins));

    // Four generated courses (3 belongs to school 2, 4 to school 0) and the
    // course named in Windows-1252, which has no subject.
    const QStringList courses = {
        QStringLiteral("1\tEnglish 10A\tEnglish"),
        QStringLiteral("2\tScience 11A\tScience"),
        QStringLiteral("4\tArt 9A\tArt"),
        QString::fromLatin1("5\tFran\xe7" "ais \x96 Immersion\t"),
    };
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("Courses.qtb"))), Sorted(courses));

    // Classes 1 to 4 (school 1) and 7, 8 (school 0) of the generated ones,
    // and 13 to 15 added to them; 5 and 6 belong to school 2 and 9 is a
    // sub-class of 1.
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("Sections.qtb"))),
              Sorted({QStringLiteral("1\t1\t1"), QStringLiteral("2\t1\t1"), QStringLiteral("3\t2\t1"),
                      QStringLiteral("4\t2\t1"), QStringLiteral("7\t4\t0.5"), QStringLiteral("8\t4\t0.5"),
                      QStringLiteral("13\t5\t1"), QStringLiteral("14\t1\t1"), QStringLiteral("15\t4\t0.5")}));

    // Class 1 has two teachers; the second resource of 13 has none.
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("SectionStaff.qtb"))),
              Sorted({QStringLiteral("1\t2"), QStringLiteral("1\t3"), QStringLiteral("2\t3"), QStringLiteral("3\t4"),
                      QStringLiteral("4\t5"), QStringLiteral("7\t3"), QStringLiteral("8\t4"), QStringLiteral("13\t1"),
                      QStringLiteral("14\t2"), QStringLiteral("15\t3")}));

    // Two meetings of classes 1 to 4 and one of 13. Left out: the meetings of
    // the school-0 classes 7 and 8, whose terms are the school's; 13's
    // meetings on day 7, in block 9 and in a term of track 2; 14 and 15 on
    // tracks 3 and 5; the sub-class 9.
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("SectionSchedule.qtb"))),
              Sorted({QStringLiteral("1\t1-2\t1\t1-2\t2"), QStringLiteral("1\t1-4\t1\t1-5\t2"),
                      QStringLiteral("2\t1-3\t1\t1-3\t1"), QStringLiteral("2\t1-5\t1\t1-6\t1"),
                      QStringLiteral("3\t1-4\t1\t1-4\t2"), QStringLiteral("3\t1-1\t1\t1-1\t2"),
                      QStringLiteral("4\t1-5\t1\t1-5\t1"), QStringLiteral("4\t1-2\t1\t1-2\t1"),
                      QStringLiteral("13\t1-1\t1\t1-1\t1")}));

    // The room of class 4 belongs to school 2.
    EXPECT_EQ(Sorted(OutLines(QStringLiteral("SectionRooms.qtb"))),
              Sorted({QStringLiteral("1\tRoom 102"), QStringLiteral("1\tRoom 102"), QStringLiteral("2\tLab A"),
                      QStringLiteral("3\tGym"), QStringLiteral("7\tRoom 102"), QStringLiteral("8\tLab A"),
                      QStringLiteral("13\tLab A"), QString::fromLatin1("13\tSalle d\x92\xe9tude"),
                      QStringLiteral("14\tRoom 101"), QStringLiteral("15\tBoard Room")}));
}

// A data file that fails to close fails the run. The steps that write their
// file with their own row loop end their table and then close the file, so
// the table's "Finished" line is in the log before the failure. The table
// writer closes the file as part of writing the table, which a failure
// there ends: that step's table is never finished.
TEST_F(ExportRunCalendar, ADataFileThatFailsToCloseFailsTheRunInTheOrderOfItsStep)
{
    const struct {
        const char* file;
        const char* title;
        bool finished;
    } cases[] = {
        {"Terms.qtb", "Report Periods", true},
        {"Days.qtb", "Days", true},
        {"Periods.qtb", "Periods", true},
        {"Calendar.qtb", "Calendar", false},
    };
    preload_ = {QStringLiteral(FILE_FAULTS)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        out_ = sandbox_.filePath(QString::fromLatin1(c.file));
        // EIO from the close, as a file system that writes back late reports it.
        env_ = {LeakCheckOff(),
                {QStringLiteral("VESK_FIU_ENABLE"),
                 QStringLiteral("enable name=vesk/close/%1,failnum=5,failinfo=1").arg(QString::fromLatin1(c.file))}};
        const ChildProcess::Result r = Run(SchoolDsn);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();

        const QString log = LogText();
        const qsizetype failure = log.indexOf(QStringLiteral("Error closing file: %1: Input/output error")
                                                  .arg(Out(QString::fromLatin1(c.file))));
        const qsizetype finished =
            log.indexOf(QStringLiteral("Finished %1 table/query.").arg(QString::fromLatin1(c.title)));
        ASSERT_GE(failure, 0) << log.right(3000).toStdString();
        if (c.finished) {
            EXPECT_GE(finished, 0);
            EXPECT_LT(finished, failure);
        } else {
            EXPECT_LT(finished, 0);
        }
        EXPECT_FALSE(QFile::exists(Out(MasterFile)));
    }
}

}  // namespace
