// The minimal XML reader over any file, walked the way its callers walk it:
// the root, then every tag with every attribute, line by line. It must come
// to the end of any file without fault and without stalling.

#include "FuzzSupport.h"
#include "XFileSpec.h"
#include "XXmlFile.h"

namespace {

void Walk(const XFileSpec& spec, const char* root, std::size_t fileSize)
{
    XXmlFile xml;
    xml.OpenRoot(spec, root);
    XString tag;
    // Each tag read consumes at least its '<' and a name character.
    std::size_t tags = 0;
    while (xml.ReadTag(tag)) {
        fuzz::Require(++tags <= fileSize, "the reader moves on");
        XString name;
        XString value;
        std::size_t attributes = 0;
        while (xml.ReadAttribute(name, value)) {
            fuzz::Require(++attributes <= fileSize, "the reader moves on within a tag");
        }
        xml.NextLine();
    }
    xml.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::ScratchFolder() + "/file.xml";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    XFileSpec spec;
    spec.SetPath(path.c_str());
    Walk(spec, "", size);
    Walk(spec, "SchoolConfig", size);
    return 0;
}
