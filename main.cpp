// Entry of vesk-bridge: one command per process, its result the exit code.

#include "BridgeBase.h"
#include "LogManager.h"
#include "MavoMessageWriter.h"
#include "ProcessStart.h"

#include <QCoreApplication>
#include <QString>

#include <sqlite3.h>

#include <exception>
#include <optional>

namespace {

const QString ProblemKey = QStringLiteral("App Problem");
const QString StartFailed = QStringLiteral("The application could not be started: ");
const int StartFailedCode = 1;

int startFailed(const QString& reason)
{
    MavoMessageWriter::instance()->outError(ProblemKey, StartFailed + reason);
    return StartFailedCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file or starts a thread.
    openClosedStandardDescriptors();
    blockEndSignals();
    // SQLite's memory statistics take a lock around every allocation, in the
    // staging and in a SQLite source's driver alike (one library per
    // process); nothing here reads them. Only possible before first use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // No SQLite connection of the process is used by two threads at once:
    // the staging connection is handed from one to the other, a reader of
    // the staging database has its own, and a SQLite source's driver is
    // called from the run's thread alone (and the driver manager serialises
    // its calls besides). The lock SQLite takes on each call of a connection
    // only costs time then.
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    QCoreApplication qtApp(argc, argv);
    // Building the application builds the export engine, whose data layer
    // can fail to initialise; the host then still gets an error line and a
    // failure code instead of an abort.
    std::optional<BridgeBase> app;
    try {
        app.emplace();
    } catch (const std::exception& e) {
        return startFailed(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return startFailed(QStringLiteral("unknown error"));
    }
    BridgeBase& bridge = *app;
    takeEndSignals([&bridge](int signal) {
        if (!AppBase::claimEnd(AppBase::EndClaim::Signal))
            return false;
        bridge.endOnSignal(signal);
        return true;
    });
    const int code = bridge.processCommandLine(argc, argv);
    // The log's writing thread ends before the static objects it uses go.
    if (LogManager* log = LogManager::existingInstance())
        log->finishWriting();
    return code;
}
