/*
 * Walks a folder with opendir and readdir and hands out the entries whose names pass a wildcard
 * mask. First opens the folder and calls Next, which skips what does not qualify and closes the
 * folder at the end, so Next yields nothing until First has run.
 */
#include "XFileIterator.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "XText.h"

XFileIterator::XFileIterator(const XFileSpec& folder, const XString& mask, int flags)
    : folder_(folder), mask_(mask.Length() ? mask : XString(kAllFiles)), flags_(flags)
{
    // Next appends names directly to this path, so it must end in a separator.
    if (!folder_.IsFolder())
        folder_.MakeFolder();
}

bool XFileIterator::First(XFileSpec& out)
{
    search_.reset(opendir(folder_.SystemPath().c_str()));
    return Next(out);
}

bool XFileIterator::Next(XFileSpec& out)
{
    if (!search_)
        return false;
    while (const dirent* entry = readdir(search_.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems leave the type unknown; lstat then decides without following links.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            const std::string child = folder_.SystemPath() + entry->d_name;
            isFolder = lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        const std::string name = entry->d_name;
        if (isFolder && (!(flags_ & kIncludeFolders) || name[0] == '.'))
            continue;
        if (!MatchMask(name.c_str(), mask_))
            continue;
        std::string path = folder_.Path() + name;
        if (isFolder)
            path += XFileSpec::kPathSeparator;
        out = XFileSpec(path.c_str());
        return true;
    }
    search_.reset();
    return false;
}

bool XFileIterator::MatchMask(const char* name, const char* mask)
{
    if (!mask || !mask[0] || std::strcmp(mask, kAllFiles) == 0)
        return true;
    // Greedy match with one back-track point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*mask == '*') {
            // Remembers this '*' and first lets it match nothing; each later mismatch makes it
            // take one more byte. For "*.TXT" and "a.b.txt" the first dot fails at 'b', and the
            // retry from the second dot succeeds.
            star = mask++;
            resume = name;
        } else if (*mask && (*mask == '?' || XToUpperByte(*mask) == XToUpperByte(*name))) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*')
        ++mask;
    return *mask == '\0';
}
