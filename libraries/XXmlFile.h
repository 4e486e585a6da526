#pragma once

#include <functional>
#include <memory>

#include "XFileSpec.h"
#include "XString.h"

class XTextFile;

// The small line-oriented XML files of the program (the run-state file
// "SchoolConfig.xml"): one root element, then one element per line with its
// attributes in double quotes, CR LF line ends, 8-bit Windows-1252 text.
// This is no general XML parser: declarations and end tags are skipped by
// skipping their line.
//
// Reading takes files that may have been cut short or edited by hand: a tag or
// attribute that is not complete is not returned, and reading simply ends
// where the expected token is missing.
//
// Attribute values are escaped on writing ('&', '<', '"', and bytes below the
// blank as character references) and the five predefined entities and
// character references are decoded on reading. The Windows original wrote
// values as they were, which let a '"' cut a value short, lost control bytes
// (the reader drops them) and left a file that XML readers refuse for a plain
// '&' (a folder such as "Smith & Co"); values without those characters are
// written byte for byte as before.
//
// A file being written goes to a temporary file beside the target and
// replaces the target only once its root element has been ended, so a run
// that fails while writing leaves the previous file whole.
class XXmlFile {
public:
    static constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>\r\n\r\n";
    static constexpr char kSchemaInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
    // Appended to the target's name for the file being written.
    static constexpr char kTemporarySuffix[] = ".tmp";

    XXmlFile();
    ~XXmlFile();
    XXmlFile(const XXmlFile&) = delete;
    XXmlFile& operator=(const XXmlFile&) = delete;

    // Opens the file for reading. With an empty root the result is true at
    // once; otherwise reads the first element and tells whether it is root.
    bool OpenRoot(const XFileSpec& spec, const XString& root);
    // The next element name; false at the end of the file or of the content.
    bool ReadTag(XString& name);
    // The next attribute of the current tag; false when the tag ends.
    bool ReadAttribute(XString& name, XString& value);
    // Skips the rest of the line and the line ends.
    void NextLine();
    // Closes the file. A file being written replaces its target only when its
    // root element was ended; otherwise it is thrown away.
    void Close();

    void Create(const XFileSpec& spec, const XString& root, bool declaration,
                const char* xmlns = nullptr, const char* schemaLocation = nullptr);
    void BeginTag(const XString& name);
    void WriteAttribute(const XString& name, const XString& value);
    void EndStartTag(bool empty);
    void EndTag(const XString& name);
    // Ends the root element and closes the file. beforeReplacing, when
    // given, runs once the file is whole beside its target and before it
    // replaces the target; when it throws, the target is left as it was.
    void End(const XString& root, const std::function<void()>& beforeReplacing = nullptr);

    // Value text as written into a quoted attribute, and back.
    static XString EscapeValue(const XString& value);
    static XString UnescapeValue(const XString& text);

private:
    // True when the next character is c; false also at the end of the file.
    bool NextIs(char c);
    bool AtEnd();
    void FinishWriting(bool publish, const std::function<void()>& beforeReplacing = nullptr);

    std::unique_ptr<XTextFile> file_;
    // A tag's name was read and its end ('>' or "/>") not yet reached.
    bool inTag_ = false;
    bool writing_ = false;
    bool rootEnded_ = false;
    XString root_;
    XFileSpec target_;
    XFileSpec temporary_;
};
