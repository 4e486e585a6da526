#pragma once

#include <dirent.h>

#include <memory>

#include "XFileSpec.h"
#include "XString.h"

// Walks the entries of one folder that match a mask, in the system's order.
// Files (and symbolic links, whatever they point to) come out as file specs;
// sub-folders come out as folder specs only with kIncludeFolders and only when
// their name does not begin with '.'. Names are the system's bytes, as paths
// are (XFileSpec), so every entry found can be opened or deleted.
class XFileIterator {
public:
    static constexpr int kIncludeFolders = 0x10;
    static constexpr char kAllFiles[] = "*.*";

    // An empty mask is "*.*".
    XFileIterator(const XFileSpec& folder, const XString& mask = XString(), int flags = 0);

    XFileIterator(const XFileIterator&) = delete;
    XFileIterator& operator=(const XFileIterator&) = delete;

    // Starts (or restarts) the walk; false when the folder cannot be read or
    // holds no matching entry.
    bool First(XFileSpec& out);
    bool Next(XFileSpec& out);

    // Windows mask semantics the stored masks were written for: '*' any run,
    // '?' any one byte, letters without regard to case, and "*.*" every
    // name, with or without a dot. Null or empty matches everything.
    static bool MatchMask(const char* name, const char* mask);

private:
    struct DirCloser {
        void operator()(DIR* dir) const { closedir(dir); }
    };

    XFileSpec folder_;
    XString mask_;
    int flags_;
    std::unique_ptr<DIR, DirCloser> search_;
};
