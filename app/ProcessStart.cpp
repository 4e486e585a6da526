#include "ProcessStart.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

constexpr int EndExitCode = 1;

// The signals blockEndSignals blocked, for the thread that takes them.
sigset_t takenSignals;

} // namespace

void openClosedStandardDescriptors()
{
    // In order, so that open, which takes the lowest free number, takes the
    // closed one.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

void blockEndSignals()
{
    sigemptyset(&takenSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // One the starter ignores stays ignored (nohup, a background job's
        // SIGINT): blocked, Linux would queue it for sigwait all the same.
        struct sigaction action;
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        sigaddset(&takenSignals, signal);
    }
    pthread_sigmask(SIG_BLOCK, &takenSignals, nullptr);
}

void takeEndSignals(std::function<bool(int signal)> end)
{
    std::thread([end = std::move(end)] {
        for (;;) {
            int signal = 0;
            if (sigwait(&takenSignals, &signal) != 0)
                continue;
            if (end(signal))
                _exit(EndExitCode);
        }
    }).detach();
}

const char* endSignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "another signal";
    }
}
