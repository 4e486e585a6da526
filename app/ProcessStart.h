#pragma once

// What the process sets up before anything else: its standard descriptors
// and the signals that end it.

#include <functional>

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. A
// host that starts the program with them closed would otherwise see the
// first files the program opens take their numbers, and the host lines and
// the console log written into the log or an import file.
void openClosedStandardDescriptors();

// SIGTERM, SIGINT and SIGHUP, those the starter did not set to be ignored:
// blocked in the calling thread, and so in every thread it starts later.
// Called first in main, before any thread exists.
void blockEndSignals();

// Takes the blocked signals on a thread of their own (sigwait), so that what
// ending the process needs (writing the log, the status files) runs as
// ordinary code and not inside a signal handler. For each signal, end is
// called on that thread: true ends the process at once with exit code 1
// (without the handlers of exit, as other threads are still running); false
// lets it go on, as when the command is already finishing.
void takeEndSignals(std::function<bool(int signal)> end);

// "SIGTERM", "SIGINT" or "SIGHUP" ("another signal" for any other).
const char* endSignalName(int signal);
