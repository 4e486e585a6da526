#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "XString.h"

class XProgress;

// A four-character file type or creator code ("TEXT", "ttxt"), packed the way
// a multi-character literal would be, first character in the high byte.
using XTypeCode = std::uint32_t;
constexpr XTypeCode XMakeTypeCode(const char (&code)[5])
{
    return (XTypeCode(std::uint8_t(code[0])) << 24) | (XTypeCode(std::uint8_t(code[1])) << 16) |
           (XTypeCode(std::uint8_t(code[2])) << 8) | XTypeCode(std::uint8_t(code[3]));
}

// A path record: a file spec (path with a name after the last separator) or a
// folder spec (path ending with the separator, no name). Paths are the
// system's own bytes (UTF-8 by convention, not necessarily valid), carried
// unchanged from where they enter (PathText, a folder walk, a stored file)
// to the system call: unlike the program's text they never pass through the
// ANSI code page, which has no place for most of the world's letters, so a
// name reaches the file system exactly as it was given. Messages show them
// through DisplayPath. The type and creator codes travel with the path record
// and change nothing in the file.
//
// Unlike the Windows original, no path is ever cut or refused for its length:
// a cut path can open or delete the wrong file, and the system itself reports
// a name that is too long when the path is used.
class XFileSpec {
public:
    // The one place that says what separates path components. On Linux '\' is an
    // ordinary byte of a file name and is never turned into '/'.
    static constexpr char kPathSeparator = '/';
    static constexpr XTypeCode kUnknownCode = XMakeTypeCode("????");

    XFileSpec();
    explicit XFileSpec(XTypeCode type, XTypeCode creator = kUnknownCode);
    explicit XFileSpec(const char* path, XTypeCode type = kUnknownCode,
                       XTypeCode creator = kUnknownCode);

    // Copies the path; a path that begins with '.' is refused ("No support for
    // relative paths: %s"). The name is the text after the last separator (the
    // whole path when there is none); a path ending with the separator is a
    // folder spec. Null or empty gives an empty spec.
    void SetPath(const char* path);
    // Replaces the text after the last separator by name; without a separator,
    // appends one and the name. A null name leaves a folder spec.
    void SetName(const char* name);
    void SetName(const XString& name);
    // SetName(folder), then MakeFolder.
    void AppendFolder(const char* folder);
    // No name; the path ends with the separator (an empty path becomes "/").
    void MakeFolder();

    const char* Path() const { return path_.c_str(); }
    int PathLength() const { return int(path_.size()); }
    // Null for a folder spec.
    const char* Name() const { return hasName_ ? path_.c_str() + nameStart_ : nullptr; }
    bool IsFolder() const { return !hasName_; }
    XTypeCode Type() const { return type_; }
    XTypeCode Creator() const { return creator_; }

    // A file spec's folder, or the folder above a folder spec; empty when there
    // is none. Type and creator of the result are unknown.
    XFileSpec GetParent() const;
    // Drops the final character (the trailing separator) and then everything
    // after the last remaining separator; false when the path is empty or no
    // separator remains.
    static bool StripLastComponent(XString& folderPath);
    // Text after the last '.' of the name; null without a name or a '.'.
    const char* GetExtension() const;
    // The name stamped with the current local time: "app.log" gives
    // "app_YYYYMMDDHHNNSS.log"; a name already stamped with this month keeps
    // one stamp; a trailing ".noindex" stays last.
    XString DatedName() const;

    // The path names an existing entry (a dangling symbolic link counts: it is
    // an entry that can be deleted). An empty or null path does not exist.
    static bool Exists(const char* path);
    // Creates the file or folder with any missing parent folders.
    void Create() const;
    // Deletes a file, or a folder with everything in it. A symbolic link is
    // deleted itself; what it points to is never touched.
    void Delete(XProgress* progress = nullptr) const;
    // Deletes the files (not sub-folders) of the folder that match the mask
    // ("*.*" when null).
    void DeleteFiles(XProgress* progress = nullptr, const char* mask = nullptr) const;
    // Deletes every file and sub-folder of the folder, recursively.
    void DeleteContents(XProgress* progress = nullptr) const;

    // The path as the system wants it: the bytes it holds.
    std::string SystemPath() const;
    static std::string ToSystemPath(const char* path);

    // The bytes of a path Qt holds as text (UTF-8; a byte Qt could only hold
    // escaped, see XCodePage::SystemToUtf16, comes back as that byte).
    static XString PathText(const QString& path);
    // The path as the program's text, for messages only: a character the
    // ANSI code page has no place for, or a byte that is not UTF-8, shows as
    // '?'.
    XString DisplayPath() const;
    static XString DisplayText(const char* path);

    // Throws XException with the system error code; the message is the given
    // text followed by ": " and the system's text for the code.
    [[noreturn]] static void ThrowSystemError(int errorCode, const std::string& message);

private:
    void SetPathText(std::string path);
    static void DeleteTree(const std::string& systemFolder, XProgress* progress);

    std::string path_;
    std::size_t nameStart_ = 0;
    bool hasName_ = false;
    XTypeCode type_;
    XTypeCode creator_;
};
