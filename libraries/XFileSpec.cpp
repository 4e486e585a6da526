/*
 * Holds a path as the system's bytes and offers the operations on it: splitting and changing its
 * parts, creating it with its parents, and deleting files or whole trees. A trailing separator
 * marks a folder, and nameStart_ and hasName_ must be brought up to date whenever path_ changes,
 * since GetParent and the name functions rely on them. Deletion works on listings made by
 * ListFolder and removes entries through UnlinkOrThrow and rmdir. Text for messages passes through
 * DisplayText, while system calls get the unconverted bytes.
 */
#include "XFileSpec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QString>

#include "XClock.h"
#include "XCodePage.h"
#include "XException.h"
#include "XFileIterator.h"
#include "XProgress.h"

namespace {

// Writers of the Mac build append this to keep the file out of the search
// index; the time stamp goes in front of it.
constexpr char kNoIndexSuffix[] = ".noindex";
// Must stay the beginning of the stamp pattern below: DatedName searches for this text to find an
// earlier stamp of the same month.
constexpr char kDatedNameMonthPattern[] = "_%04d%02d";
constexpr char kDatedNameStampPattern[] = "_%04d%02d%02d%02d%02d%02d";
constexpr mode_t kNewFolderMode = 0777;
// The process umask still takes permission bits away from this and from the folder mode.
constexpr mode_t kNewFileMode = 0666;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct SystemEntry {
    std::string name;  // as the system holds it (UTF-8)
    bool isFolder;     // a real folder; a symbolic link never is one
};

// Reads the whole folder before anything in it is deleted, so that deleting
// never races the walk. Entries come in the system's order.
std::vector<SystemEntry> ListFolder(const std::string& systemFolder)
{
    std::vector<SystemEntry> entries;
    std::unique_ptr<DIR, DirCloser> dir(opendir(systemFolder.c_str()));
    // A folder that cannot be opened gives an empty list, so deleting from it does nothing and
    // raises no error.
    if (!dir)
        return entries;
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // File systems may leave the type unknown. lstat looks at the entry itself, so a link to a
        // folder is not taken for a folder.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            const std::string child = systemFolder + XFileSpec::kPathSeparator + entry->d_name;
            isFolder = lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({entry->d_name, isFolder});
    }
    return entries;
}

// The folder path without its trailing separator, as mkdir, rmdir and lstat
// want it: with the separator lstat would follow a link to a folder.
std::string WithoutTrailingSeparator(std::string path)
{
    // The length test keeps the root "/" from becoming an empty path.
    while (path.size() > 1 && path.back() == XFileSpec::kPathSeparator)
        path.pop_back();
    return path;
}

void UnlinkOrThrow(const std::string& systemPath, XProgress* progress)
{
    if (unlink(systemPath.c_str()) != 0) {
        const int error = errno;
        XFileSpec::ThrowSystemError(error, std::string("Could not delete spec: ") +
                                               XFileSpec::DisplayText(systemPath.c_str()).Buffer());
    }
    // Stepped only after the entry is really gone; progress may be null.
    if (progress)
        progress->Step();
}

}  // namespace

XFileSpec::XFileSpec() : type_(kUnknownCode), creator_(kUnknownCode) {}

XFileSpec::XFileSpec(XTypeCode type, XTypeCode creator) : type_(type), creator_(creator) {}

XFileSpec::XFileSpec(const char* path, XTypeCode type, XTypeCode creator)
    : type_(type), creator_(creator)
{
    SetPath(path);
}

// Refuses every path that begins with '.', a bare name such as ".profile" included. Null gives an
// empty path. Parents are set through SetPathText, which skips this test.
void XFileSpec::SetPath(const char* path)
{
    if (path && path[0] == '.')
        XThrowError(0, "No support for relative paths: %s", DisplayText(path).Buffer());
    SetPathText(path ? path : "");
}

void XFileSpec::SetPathText(std::string path)
{
    path_ = std::move(path);
    const std::size_t last = path_.rfind(kPathSeparator);
    // "/a/b.txt" gives nameStart_ 3 and a name; "/a/" also gives 3, but that is the path's length,
    // so there is no name.
    nameStart_ = last == std::string::npos ? 0 : last + 1;
    hasName_ = nameStart_ < path_.size();
}

// Replaces what follows the last separator: "/a/b" with "c" becomes "/a/c". A path without a
// separator is taken as a folder, so "data" with "c" becomes "data/c". Null leaves just the
// folder, while an empty string still counts as a name.
void XFileSpec::SetName(const char* name)
{
    const std::size_t last = path_.rfind(kPathSeparator);
    if (last == std::string::npos)
        path_ += kPathSeparator;
    else
        path_.resize(last + 1);
    nameStart_ = path_.size();
    hasName_ = name != nullptr;
    if (name) {
        path_ += name;
        // A name that carries separators itself ends at its last one.
        nameStart_ = path_.rfind(kPathSeparator) + 1;
    }
}

void XFileSpec::SetName(const XString& name)
{
    SetName(static_cast<const char*>(name));
}

// On a path that has a name, the folder takes the name's place: "/a/x" with "b" becomes "/a/b/".
void XFileSpec::AppendFolder(const char* folder)
{
    SetName(folder);
    MakeFolder();
}

// Turns the last name into a folder, "/a/b" into "/a/b/"; a path that already ends in a separator
// keeps its text.
void XFileSpec::MakeFolder()
{
    if (path_.empty() || path_.back() != kPathSeparator)
        path_ += kPathSeparator;
    nameStart_ = path_.size();
    hasName_ = false;
}

// "/a/b.txt" gives "/a/", and "/a/b/" also gives "/a/". The root has no parent and gives an empty
// path, which callers detect by its length. The type and creator codes are not carried over.
XFileSpec XFileSpec::GetParent() const
{
    XFileSpec parent;
    if (hasName_) {
        parent.SetPathText(path_.substr(0, nameStart_));
    } else {
        XString folder(path_.c_str());
        if (StripLastComponent(folder))
            parent.SetPathText(static_cast<const char*>(folder));
    }
    return parent;
}

bool XFileSpec::StripLastComponent(XString& folderPath)
{
    if (folderPath.Length() == 0)
        return false;
    // Leaves out the last byte so that a trailing separator is not the one found: "/a/b/" is
    // searched as "/a/b" and cut to "/a/". For "/" nothing is left to find, and the result is
    // false with an empty path.
    std::string text(folderPath.Buffer(), std::size_t(folderPath.Length()) - 1);
    const std::size_t last = text.rfind(kPathSeparator);
    if (last != std::string::npos)
        text.resize(last + 1);
    folderPath = text.c_str();
    return last != std::string::npos;
}

// The text after the last dot: "a.tar.gz" gives "gz", "name." an empty string, and a name without
// a dot null. The pointer leads into the name itself, so it lasts only as long as that text.
const char* XFileSpec::GetExtension() const
{
    const char* name = Name();
    if (!name)
        return nullptr;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

// Puts the current time between the name and its extension. A stamp from the same month is
// replaced, so repeated calls do not lengthen the name; a stamp from another month stays and the
// new one follows it.
XString XFileSpec::DatedName() const
{
    std::string name = hasName_ ? Name() : "";

    const std::size_t noIndexLength = sizeof(kNoIndexSuffix) - 1;
    const bool noIndex = name.size() >= noIndexLength &&
                         name.compare(name.size() - noIndexLength, noIndexLength, kNoIndexSuffix) == 0;
    // Taken off before the extension is looked for, or ".noindex" would pass for it:
    // "log.txt.noindex" has to yield ".txt".
    if (noIndex)
        name.resize(name.size() - noIndexLength);

    std::string extension;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        extension = name.substr(dot);
        name.resize(dot);
    }

    const XDateTime now = XClock::Now();
    int year = 0, month = 0, day = 0;
    now.date.GetYMD(&year, &month, &day);
    // A negative time counts as midnight.
    const int ms = now.time.ms < 0 ? 0 : now.time.ms;

    char stamp[64];
    std::snprintf(stamp, sizeof stamp, kDatedNameMonthPattern, year, month);
    const std::size_t stamped = name.find(stamp);
    if (stamped != std::string::npos)
        name.resize(stamped);

    // The remainders keep minutes and seconds below 60: 34230000 ms gives 9 hours, 570 % 60 = 30
    // minutes and 34230 % 60 = 30 seconds.
    std::snprintf(stamp, sizeof stamp, kDatedNameStampPattern, year, month, day, ms / XTime::kMsPerHour,
                  ms / XTime::kMsPerMinute % 60, ms / XTime::kMsPerSecond % 60);
    name += stamp;
    name += extension;
    if (noIndex)
        name += kNoIndexSuffix;
    return XString(name.c_str());
}

bool XFileSpec::Exists(const char* path)
{
    if (!path || !path[0])
        return false;
    struct stat st;
    // lstat: a dangling link is still an entry that Delete must remove.
    return lstat(ToSystemPath(path).c_str(), &st) == 0;
}

// Works from the top down by recursion: for "/a/b/c/" with only "/a/" present, "/a/b/" is made
// first. What already exists is left untouched, and a new file is created empty.
void XFileSpec::Create() const
{
    if (IsFolder()) {
        XString parent(path_.c_str());
        if (StripLastComponent(parent)) {
            if (!Exists(parent))
                XFileSpec(static_cast<const char*>(parent)).Create();
        } else if (!Exists(path_.c_str())) {
            XThrowError(0, "Error creating folder, volume does not exist: %s", DisplayText(parent).Buffer());
        }
        if (Exists(path_.c_str()))
            return;
        // A failure shows when the folder is used: the open of a file in it
        // reports the system's reason.
        mkdir(WithoutTrailingSeparator(SystemPath()).c_str(), kNewFolderMode);
        return;
    }

    if (Exists(path_.c_str()))
        return;
    const XFileSpec parent = GetParent();
    if (parent.PathLength() > 0 && !Exists(parent.Path()))
        parent.Create();
    // O_EXCL makes the call fail if the file has appeared since the test above, instead of opening
    // someone else's file.
    const int fd = open(SystemPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
        const int error = errno;
        ThrowSystemError(error, std::string("Error creating spec: ") + DisplayPath().Buffer());
    }
    close(fd);
}

void XFileSpec::Delete(XProgress* progress) const
{
    if (!Exists(path_.c_str()))
        return;
    // Without the separator, lstat sees a link to a folder as a link, so the link is unlinked and
    // the folder behind it is not walked.
    const std::string systemPath = WithoutTrailingSeparator(SystemPath());
    struct stat st;
    if (lstat(systemPath.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        DeleteTree(systemPath, progress);
        // A folder that cannot be removed stays; its files are gone.
        rmdir(systemPath.c_str());
    } else {
        UnlinkOrThrow(systemPath, progress);
    }
}

// Takes only the files and links directly in this folder; sub-folders are left alone, and a null
// mask matches every name. The first entry that cannot be deleted throws, leaving those after it
// in place.
void XFileSpec::DeleteFiles(XProgress* progress, const char* mask) const
{
    const std::string systemFolder = WithoutTrailingSeparator(SystemPath());
    for (const SystemEntry& entry : ListFolder(systemFolder)) {
        if (entry.isFolder || !XFileIterator::MatchMask(entry.name.c_str(), mask))
            continue;
        UnlinkOrThrow(systemFolder + kPathSeparator + entry.name, progress);
    }
}

// Empties the folder but keeps the folder itself, unlike Delete.
void XFileSpec::DeleteContents(XProgress* progress) const
{
    DeleteTree(WithoutTrailingSeparator(SystemPath()), progress);
}

void XFileSpec::DeleteTree(const std::string& systemFolder, XProgress* progress)
{
    for (const SystemEntry& entry : ListFolder(systemFolder)) {
        const std::string child = systemFolder + kPathSeparator + entry.name;
        if (entry.isFolder) {
            // The folder walk passes over sub-folders whose name begins with
            // '.', and so does the deletion: such a folder and its parent stay.
            if (entry.name.front() == '.')
                continue;
            // Contents go first, because rmdir removes only empty folders. Its result is ignored,
            // so a sub-folder that still holds something stays and the walk continues.
            DeleteTree(child, progress);
            rmdir(child.c_str());
        } else {
            // Files, and symbolic links themselves: a link inside the folder
            // must never lead the deletion into the folder it points to.
            UnlinkOrThrow(child, progress);
        }
    }
}

// path_ already holds the system's bytes, so no conversion takes place.
std::string XFileSpec::SystemPath() const
{
    return path_;
}

std::string XFileSpec::ToSystemPath(const char* path)
{
    return path ? std::string(path) : std::string();
}

XString XFileSpec::PathText(const QString& path)
{
    const std::string bytes =
        XCodePage::Utf16ToSystem(reinterpret_cast<const char16_t*>(path.utf16()), int(path.size()));
    XString text;
    // Assigned with its length, so the byte count comes from the conversion and not from a search
    // for a terminator.
    text.Assign(bytes.data(), int(bytes.size()));
    return text;
}

XString XFileSpec::DisplayPath() const
{
    return DisplayText(path_.c_str());
}

XString XFileSpec::DisplayText(const char* path)
{
    if (!path)
        return XString();
    const std::string text = XCodePage::FromUtf8(path, int(std::strlen(path)), XCodePage::kAnsi);
    XString display;
    display.Assign(text.data(), int(text.size()));
    return display;
}

// The message goes in as an argument and not as the pattern, so a percent sign in a path is not
// read as a format. The error number becomes the exception's code.
void XFileSpec::ThrowSystemError(int errorCode, const std::string& message)
{
    XThrowError(errorCode, "%s: %s", message.c_str(), std::strerror(errorCode));
}
