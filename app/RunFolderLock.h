#pragma once

// At most one run works in an import folder at a time: two runs in one folder
// took the same update-file name, and the rows of the file replaced were
// marked sent all the same. A run holds an advisory lock on the folder itself
// from before it touches anything there until its process ends; the kernel
// lets it go however the process ends, SIGKILL included, so a killed run
// never leaves a folder locked. A second run waits for the first to end.
//
// The lock is taken on the folder, not on a file in it: the folder is the
// host's, and a lock file there could be deleted or replaced by the host or
// by the clean-up, after which two runs would each hold a lock of their own.

#include <QString>

#include <functional>

namespace RunFolderLock {

// Locks folder (created with its parents when missing) for the rest of the
// process. When another process holds it, calls waiting() once and then
// waits for it without a time limit. Returns an empty text once the lock is
// held, otherwise why it could not be taken (a file system that offers no
// such locks, a folder that cannot be opened); the caller goes on without it.
QString acquire(const QString& folder, const std::function<void()>& waiting);

}  // namespace RunFolderLock
