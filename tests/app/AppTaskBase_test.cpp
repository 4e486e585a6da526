/*
 * Exercises the base task through its public calls: with nothing overridden, running and loading
 * report false, and log entries and progress marks leave as signals for a connected receiver to
 * handle. A small subclass then overrides the run hook to show that Execute hands it the
 * parameters and the mode.
 */
#include "AppTaskBase.h"

#include "LogManager.h"
#include "MavoMessageWriter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "QtTestText.h"

namespace {

TEST(AppTaskBase, DefaultsDoNothing)
{
    AppTaskBase task;
    EXPECT_EQ(task.ProgressSize(-1), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(task.RunTask({}, -1));
    EXPECT_FALSE(task.Execute({}, -1));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(task.progressTotals().setup, 0);
    EXPECT_EQ(task.progressTotals().progressSize, 0);
    // The caller owns the object create returns, hence the delete below.
    AppTaskBase* other = task.create();
    EXPECT_NE(other, nullptr);
    delete other;
}

TEST(AppTaskBase, LoadListIsNotSetUp)
{
    AppTaskBase task;
    QList<std::tuple<int, QString, QString>> logged;
    // The lambda is called directly when the signal is emitted, so the entry is already in the
    // list when LoadList returns.
    QObject::connect(&task, &AppTaskBase::writeLog,
                     [&](int level, const QString& message, const QString& method) {
                         logged.append({level, message, method});
                     });
    QStringList keys;
    QStringList names;
    EXPECT_FALSE(task.LoadList(QStringLiteral("teacher"), keys, names, {}));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.at(0), std::make_tuple(3, QStringLiteral("Not set up yet."),
                                            QStringLiteral("AppTaskBase::LoadList")));
}

TEST(AppTaskBase, ProgressLines)
{
    AppTaskBase task;
    MavoMessageWriter writer;
    QObject::connect(&task, &AppTaskBase::writeProgress, &writer, &MavoMessageWriter::outProgress);
    ::testing::internal::CaptureStdout();
    task.startProgress(12);
    task.endProgress();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "start_progress\t12\nend_progress\n");
}

class EchoTask : public AppTaskBase
{
public:
    bool RunTask(ParamMap params, int runMode) override
    {
        // Taken from runParams instead of the argument, so the test shows that Execute stores the
        // parameters before it calls the hook; the return value checks the argument.
        seen = runParams().value(QStringLiteral("school"));
        mode = runMode;
        return params.value(QStringLiteral("school")) == QStringLiteral("12");
    }
    QString seen;
    int mode = 0;
};

TEST(AppTaskBase, ExecuteRunsTheHookWithTheParameters)
{
    EchoTask task;
    EXPECT_TRUE(task.Execute({{QStringLiteral("school"), QStringLiteral("12")}}, 2));
    EXPECT_EQ(task.seen, QStringLiteral("12"));
    EXPECT_EQ(task.mode, 2);
}

} // namespace
