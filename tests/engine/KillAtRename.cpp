// Preloaded into the program by a process test: when the program renames a
// file to a name that ends in the text of VESK_KILL_AT_RENAME, the process is
// killed with SIGKILL at that moment, as a crash or a power cut would end it,
// before the file has its new name. No clean-up of the program runs.
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

void KillAtName(const char* to)
{
    const char* suffix = getenv("VESK_KILL_AT_RENAME");
    if (suffix && *suffix && to) {
        const size_t length = strlen(to);
        const size_t suffixLength = strlen(suffix);
        if (length >= suffixLength && strcmp(to + length - suffixLength, suffix) == 0)
            kill(getpid(), SIGKILL);
    }
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept
{
    KillAtName(to);
    using Rename = int (*)(const char*, const char*);
    static const Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

// The update file takes its name without replacing another.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    KillAtName(to);
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    return next(fromFolder, from, toFolder, to, flags);
}
