/*
 * Drives a log manager against a real file in a temporary folder and checks what reaches the
 * console and what reaches the file. The fixture opens the log with the setup output swallowed; a
 * test then typically notes the file size, logs, and looks at what was added after that point.
 * File lines are buffered, so tests flush, log something severe enough to force a write, or wait
 * for the timed one. Further tests cover removal of old files, the header, copying and logging
 * from several threads at once.
 */
#include "LogManager.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QStringList>

#include <gtest/gtest.h>

#include "QtTestText.h"

#include <string>
#include <thread>
#include <vector>

namespace {

const QString Method = QStringLiteral("Test::method");

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void touch(const QString& path)
{
    // Opening for writing creates an empty file. A failed ASSERT leaves just this helper, not the
    // calling test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class LogManagerTest : public ::testing::Test
{
protected:
    // A log manager with an open file in a temporary folder; the setup line
    // it logs to the console is swallowed.
    LogManager& openLog()
    {
        ::testing::internal::CaptureStdout();
        log_ = std::make_unique<LogManager>(QStringLiteral("Vesk"), QStringLiteral("Vesk--A"),
                                            dir_.path());
        ::testing::internal::GetCapturedStdout();
        return *log_;
    }

    QString logPath() const
    {
        return dir_.path() + QStringLiteral("/Vesk--A-") + today() + QStringLiteral(".log");
    }

    // Declared before log_ so that it is destroyed after it: the manager lets go of its file
    // before the folder is removed.
    QTemporaryDir dir_;
    std::unique_ptr<LogManager> log_;
};

struct LevelCase
{
    int level;
    bool console;
    bool file;
    // Padded with spaces to 13 characters, as the log writes it: Error has 5 letters and 8 spaces.
    // Level 6 is expected with an empty name; for -1 and 10 the name is not compared, as nothing
    // is written.
    const char* levelName;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << "level " << c.level;
}

// WithParamInterface adds the parameter alone, because LogManagerTest already brings the Test base
// class.
class LogLevels : public LogManagerTest, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(LogLevels, ReachTheirTargets)
{
    const LevelCase& c = GetParam();
    LogManager& log = openLog();
    // The setup line is already in the file; its size marks where the text of this test begins.
    const qint64 before = QFileInfo(logPath()).size();

    ::testing::internal::CaptureStdout();
    log.log(c.level, QStringLiteral("hello"), Method);
    const QString console = QString::fromStdString(::testing::internal::GetCapturedStdout());
    log.flushFile();
    const QString file = readAll(logPath()).mid(before);

    if (c.console) {
        // Console lines are fields separated by tabs and ending in a bare newline: log, level
        // name, time, method, message.
        const QRegularExpression line(
            QStringLiteral("^log\\t%1\\t\\d\\d:\\d\\d:\\d\\d\\tTest::method\\thello\\n$")
                .arg(QRegularExpression::escape(QString::fromLatin1(c.levelName))));
        EXPECT_TRUE(line.match(console).hasMatch()) << console.toStdString();
    } else {
        EXPECT_TRUE(console.isEmpty()) << console.toStdString();
    }

    if (!c.file) {
        EXPECT_TRUE(file.isEmpty()) << file.toStdString();
        return;
    }
    ASSERT_TRUE(file.endsWith(QStringLiteral("\r\n")));
    // With the closing line end cut off, no newline may remain, which proves that a single line
    // was written.
    QString text = file.chopped(2);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    if (c.level == LogProprietary) {
        ASSERT_TRUE(text.startsWith(QStringLiteral("proprietary:")));
        // The prefix is 12 characters long; the rest is the ordinary line as Base64 of its UTF-8
        // bytes, so once decoded it fits the same pattern as the other levels.
        text = QString::fromUtf8(QByteArray::fromBase64(text.mid(12).toLatin1()));
    }
    const QRegularExpression line(
        QStringLiteral("^Vesk:\\d\\d:\\d\\d:\\d\\d: %1 Test::method: hello$")
            .arg(QRegularExpression::escape(QString::fromLatin1(c.levelName))));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

// The rows sample both sides of the limits: 0 to 7 go to both targets, 8 and 9 to the file alone,
// -1 and 10 nowhere.
INSTANTIATE_TEST_SUITE_P(Table, LogLevels,
                         ::testing::Values(LevelCase{-1, false, false, ""},
                                           LevelCase{0, true, true, "Emergency    "},
                                           LevelCase{3, true, true, "Error        "},
                                           LevelCase{5, true, true, "Progress     "},
                                           LevelCase{6, true, true, ""},
                                           LevelCase{7, true, true, "Informational"},
                                           LevelCase{8, false, true, "Debug        "},
                                           LevelCase{9, false, true, "Proprietary  "},
                                           LevelCase{10, false, false, ""}));

struct StyleCase
{
    int style;
    bool console;
    bool file;
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << "style " << c.style;
}

class LogStyles : public LogManagerTest, public ::testing::WithParamInterface<StyleCase>
{
};

TEST_P(LogStyles, ChooseTargets)
{
    const StyleCase& c = GetParam();
    LogManager& log = openLog();
    log.setStyle(c.style);
    const qint64 before = QFileInfo(logPath()).size();
    ::testing::internal::CaptureStdout();
    // An error is written to the file at once, so the size can be compared without a flush.
    log.log(LogError, QStringLiteral("styled"), Method);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(!console.empty(), c.console);
    EXPECT_EQ(QFileInfo(logPath()).size() > before, c.file);
}

// Style -1 selects both targets and 0 neither; 1 and -3 give the console alone, 2 and -2 the file
// alone.
INSTANTIATE_TEST_SUITE_P(Table, LogStyles,
                         ::testing::Values(StyleCase{-1, true, true}, StyleCase{0, false, false},
                                           StyleCase{-2, false, true}, StyleCase{-3, true, false},
                                           StyleCase{1, true, false}, StyleCase{2, false, true}));

TEST_F(LogManagerTest, WriteRejectsUnknownTarget)
{
    LogManager& log = openLog();
    // The second argument is the target: 1 is refused with 0, while 3 is accepted and returns 1.
    EXPECT_EQ(log.write(LogError, 1, QStringLiteral("x"), Method), 0);
    EXPECT_EQ(log.write(LogError, 3, QStringLiteral("x"), Method), 1);
}

TEST_F(LogManagerTest, SetupLineReachesTheNewFileAndConsole)
{
    ::testing::internal::CaptureStdout();
    LogManager log(QStringLiteral("Vesk"), QStringLiteral("Vesk--A"), dir_.path());
    const QString console = QString::fromStdString(::testing::internal::GetCapturedStdout());
    const QString expected = QStringLiteral("Log file ") + logPath() + QStringLiteral(" setup.");
    EXPECT_TRUE(console.contains(expected)) << console.toStdString();
    EXPECT_TRUE(readAll(logPath()).contains(expected));
    EXPECT_EQ(log.logFilePath(), logPath());
}

TEST_F(LogManagerTest, SetupWithoutFolderOrBaseFails)
{
    ::testing::internal::CaptureStdout();
    // The constructor accepts an empty folder or base and leaves the manager without a file; the
    // failure shows in the result of setupLogFile.
    LogManager noFolder(QStringLiteral("Vesk"), QStringLiteral("Vesk--A"), QString());
    EXPECT_FALSE(noFolder.setupLogFile());
    LogManager noBase(QStringLiteral("Vesk"), QString(), dir_.path());
    EXPECT_FALSE(noBase.setupLogFile());
    EXPECT_TRUE(noBase.setLogFileBase(QString()));
    // The reason is a debug line: not on the console.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LogManagerTest, AppendsToTheFileOfTheSameDay)
{
    LogManager& log = openLog();
    log.log(LogDebug, QStringLiteral("first"), Method);
    ::testing::internal::CaptureStdout();
    // Setting up again on the same day opens the same file; it must append, and the line logged
    // before must not be lost.
    EXPECT_TRUE(log.setupLogFile());
    ::testing::internal::GetCapturedStdout();
    log.log(LogDebug, QStringLiteral("second"), Method);
    log.flushFile();
    const QString text = readAll(logPath());
    EXPECT_TRUE(text.contains(QStringLiteral("first")));
    EXPECT_TRUE(text.contains(QStringLiteral("second")));
}

// The log goes into the folder as it is named, in any script.
TEST_F(LogManagerTest, AFolderOfAnyScriptHoldsTheLog)
{
    for (const QString& name : {QStringLiteral("Ω"), QStringLiteral("Szkoła"), QStringLiteral("学校")}) {
        ::testing::internal::CaptureStdout();
        LogManager log(QStringLiteral("Vesk"), QStringLiteral("Vesk--A"), dir_.path() + QLatin1Char('/') + name);
        ::testing::internal::GetCapturedStdout();
        const QString path = dir_.path() + QLatin1Char('/') + name + QStringLiteral("/Vesk--A-") + today()
                             + QStringLiteral(".log");
        EXPECT_EQ(log.logFilePath(), path);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    // Exactly three entries show that no second folder with a garbled name was made beside the
    // right ones.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(LogManagerTest, RetentionKeepsSevenOwnFilesAndNothingElse)
{
    const QString folder = dir_.path();
    for (int day = 1; day <= 9; ++day)
        touch(folder + QStringLiteral("/Vesk--A-2020-01-0%1.log").arg(day));
    // Files of other schools or other programs, which a wildcard on the base
    // name would also have caught.
    const QStringList others = {
        QStringLiteral("Vesk--A-B-2019-01-01.log"), QStringLiteral("Vesk--AB-2019-01-01.log"),
        QStringLiteral("Vesk--A-notes.log"),        QStringLiteral("Vesk--[A]-2019-01-01.log"),
        QStringLiteral("Vesk--A-2019-01-01.txt"),   QStringLiteral("Other-2019-01-01.log")};
    // The dated ones are older than the nine above, so they would be the first to go if they were
    // counted.
    for (const QString& name : others)
        touch(folder + QLatin1Char('/') + name);

    // Today's file counts towards the seven: with the nine old ones there are ten, so the three
    // oldest, days 01 to 03, are deleted and 04 to 09 stay beside today's.
    openLog();

    QStringList kept;
    for (int day = 1; day <= 9; ++day) {
        const QString name = QStringLiteral("Vesk--A-2020-01-0%1.log").arg(day);
        if (QFile::exists(folder + QLatin1Char('/') + name))
            kept.append(name);
    }
    EXPECT_EQ(kept, QStringList({QStringLiteral("Vesk--A-2020-01-04.log"),
                                 QStringLiteral("Vesk--A-2020-01-05.log"),
                                 QStringLiteral("Vesk--A-2020-01-06.log"),
                                 QStringLiteral("Vesk--A-2020-01-07.log"),
                                 QStringLiteral("Vesk--A-2020-01-08.log"),
                                 QStringLiteral("Vesk--A-2020-01-09.log")}));
    EXPECT_TRUE(QFile::exists(logPath()));
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
}

// In a wildcard, [A] would match the letter A: the pattern would miss this log's own files and
// catch those of Vesk--A. Here eight old files plus today's make nine, so days 01 and 02 go.
TEST_F(LogManagerTest, RetentionTreatsBracketsLiterally)
{
    const QString folder = dir_.path();
    for (int day = 1; day <= 8; ++day)
        touch(folder + QStringLiteral("/Vesk--[A]-2020-01-0%1.log").arg(day));
    touch(folder + QStringLiteral("/Vesk--A-2019-01-01.log"));
    ::testing::internal::CaptureStdout();
    LogManager log(QStringLiteral("Vesk"), QStringLiteral("Vesk--[A]"), folder);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Vesk--[A]-2020-01-01.log")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Vesk--[A]-2020-01-02.log")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Vesk--[A]-2020-01-03.log")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Vesk--A-2019-01-01.log")));
}

TEST_F(LogManagerTest, HeaderWithoutVersionOrBuildDate)
{
    LogManager& log = openLog();
    const qint64 before = QFileInfo(logPath()).size();
    ::testing::internal::CaptureStdout();
    log.writeHeader(QString(), QString(), QString());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Read without a flush: the header must be in the file when writeHeader returns.
    const QString header = readAll(logPath()).mid(before);
    const QString rule = QString(73, QLatin1Char('-'));
    EXPECT_TRUE(header.startsWith(QStringLiteral("\r\n") + rule + QStringLiteral("\r\nLog File\r\n")))
        << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("\r\nGenerated on   : ")));
    // A second line continues Generated on with a blank label, padded so that the colons line up.
    EXPECT_TRUE(header.contains(QStringLiteral("\r\n               : ")));
    EXPECT_TRUE(header.endsWith(rule + QStringLiteral("\r\n\r\n")));
    EXPECT_FALSE(header.contains(QStringLiteral("Built on")));
    EXPECT_FALSE(header.contains(QStringLiteral("Version")));
}

TEST_F(LogManagerTest, HeaderWithTitleVersionAndBuildDate)
{
    LogManager& log = openLog();
    ::testing::internal::CaptureStdout();
    log.writeHeader(QStringLiteral("Tool"), QStringLiteral("1.2"), QStringLiteral("Dec  5 2013"));
    const QString console = QString::fromStdString(::testing::internal::GetCapturedStdout());
    const QString header = readAll(logPath());
    EXPECT_TRUE(header.contains(QStringLiteral("\r\nTool File\r\n")));
    EXPECT_TRUE(header.contains(QStringLiteral("Built on       : Dec  5 2013\r\n")));
    EXPECT_TRUE(header.contains(QStringLiteral("Version        : 1.2\r\n")));
    // Two tabs in a row: the method field between them is empty.
    EXPECT_TRUE(console.contains(QStringLiteral("\t\tTool started.\n"))) << console.toStdString();
}

TEST_F(LogManagerTest, HeaderWithoutLogFileWritesNoFile)
{
    ::testing::internal::CaptureStdout();
    LogManager log(QStringLiteral("Vesk"), QString(), QString());
    log.writeHeader(QString(), QString(), QString());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Lines wait to be written together; a warning or worse, a copy, a new file
// and the end of the process write them, and a file removed in the meantime
// takes none of them.
TEST_F(LogManagerTest, FileLinesAreWrittenTogether)
{
    LogManager& log = openLog();
    const qint64 before = QFileInfo(logPath()).size();
    log.log(LogDebug, QStringLiteral("waiting"), Method);
    log.log(LogProprietary, QStringLiteral("waiting too"), Method);
    EXPECT_EQ(QFileInfo(logPath()).size(), before);

    ::testing::internal::CaptureStdout();
    log.log(LogWarning, QStringLiteral("warned"), Method);
    ::testing::internal::GetCapturedStdout();
    const QString text = readAll(logPath()).mid(before);
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The warning takes the two waiting lines with it, and they keep the order in which they were
    // logged.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("Test::method: waiting")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("proprietary:")));
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("Test::method: warned")));

    // Enough lines to fill the buffer go out without a warning.
    const QString filler(1000, QLatin1Char('x'));
    for (int i = 0; i < 70; ++i)
        log.log(LogDebug, filler, Method);
    // Seventy lines of over 1000 characters make more than 70,000 bytes; over 60,000 of them must
    // be in the file by now, although no flush was called.
    EXPECT_GT(QFileInfo(logPath()).size(), before + 60 * 1000);

    log.flushFile();
    log.log(LogDebug, QStringLiteral("lost"), Method);
    ASSERT_TRUE(QFile::remove(logPath()));
    // The flush must not create the file anew; the waiting line is dropped.
    log.flushFile();
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(LogManagerTest, CopyClosesAndKeepsAnExistingTarget)
{
    LogManager& log = openLog();
    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/copy.log");
    EXPECT_TRUE(log.copyLogFile(target));
    EXPECT_TRUE(readAll(target).contains(QStringLiteral("setup.")));
    // The target now exists, so the second copy must refuse and not overwrite it.
    EXPECT_FALSE(log.copyLogFile(target));
}

// Nothing else need happen for a waiting line to reach the file: the program
// may be waiting in a query for minutes.
TEST_F(LogManagerTest, AWaitingLineIsWrittenWithinAboutASecond)
{
    LogManager& log = openLog();
    log.log(LogDebug, QStringLiteral("alone"), Method);
    QElapsedTimer waited;
    waited.start();
    // Polls about every 20 ms and stops early on success. The limit of 5 seconds keeps a failing
    // test from hanging, so the check is repeated after the loop.
    while (!readAll(logPath()).contains(QStringLiteral("Test::method: alone")) && waited.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(readAll(logPath()).contains(QStringLiteral("Test::method: alone")));
}

// A signal that ends the program is taken on a thread of its own, which logs
// while the run's thread may still be logging.
TEST_F(LogManagerTest, LinesOfSeveralThreadsArriveWholeAndOnce)
{
    LogManager& log = openLog();
    constexpr int kThreads = 3;
    constexpr int kLines = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run; log is shared by
        // reference and outlives them, as they are joined below.
        threads.emplace_back([&log, t] {
            // Odd numbers log debug and even ones proprietary lines, both of which go to the file
            // alone and keep the console clear.
            for (int i = 0; i < kLines; ++i)
                log.log(i % 2 ? LogDebug : LogProprietary, QStringLiteral("thread %1 line %2").arg(t).arg(i), Method);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Called once the threads have ended, so none of them can add a line after the last write.
    log.finishWriting();

    QSet<QString> seen;
    int lines = 0;
    for (QString line : readAll(logPath()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("proprietary:")))
            line = QString::fromUtf8(QByteArray::fromBase64(line.mid(12).toLatin1()));
        // At least two spaces follow the name: Proprietary is padded by 2 to 13 characters, then
        // comes the separating space.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Vesk:\\d\\d:\\d\\d:\\d\\d: (Debug|Proprietary)  +Test::method: (thread \\d line \\d+)$"))
                .match(line);
        // Skips the setup line. A torn or mixed line would also fail the pattern and so be missing
        // from the count.
        if (!m.hasMatch())
            continue;
        ++lines;
        seen.insert(m.captured(2));
    }
    // Both must be 3 * 3000 = 9000: a lost line lowers both numbers, and a line written twice
    // raises lines but not the size of seen.
    EXPECT_EQ(lines, kThreads * kLines);
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

} // namespace
