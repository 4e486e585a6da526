// The run-state file "SchoolConfig.xml" as a run reads it: every entry, the
// update date and date-time, the overlap and the global folder. Whatever the
// file holds, what was read is saved and read back unchanged, as the next
// run reads the file this run saves.

#include "FuzzSupport.h"
#include "SchoolConfigEntry.h"
#include "SchoolConfigFile.h"
#include "XFileSpec.h"
#include "XVector.h"

#include <filesystem>

namespace {

XFileSpec Folder(const std::string& path)
{
    XFileSpec folder;
    folder.SetPath((path + "/").c_str());
    return folder;
}

// The entries of a run-state file, kept as the writer keeps them.
struct Entries {
    XVector list{5, &CompareSchoolConfigEntries};
    ~Entries() { DeleteSchoolConfigEntries(&list); }
};

bool SameEntries(const XVector& a, const XVector& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const auto* x = static_cast<const SchoolConfigEntry*>(a.At(i));
        const auto* y = static_cast<const SchoolConfigEntry*>(b.At(i));
        if (!(x->Name() == y->Name()) || !(x->ValueName() == y->ValueName()) || !(x->Value() == y->Value()))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string importFolder = fuzz::ScratchFolder() + "/import";
    const std::string savedFolder = fuzz::ScratchFolder() + "/saved";
    std::filesystem::create_directories(importFolder);
    std::filesystem::create_directories(savedFolder);
    fuzz::WriteFile(importFolder + "/" + SchoolConfigFile::kFileName, fuzz::Bytes(data, size));
    const XFileSpec folder = Folder(importFolder);

    const XDate updateDate = ReadSchoolConfigUpdateDate(folder);
    const XDateTime updateDateTime = ReadSchoolConfigUpdateDateTime(folder);
    ReadSchoolConfigOverlap(folder);
    ReadSchoolConfigGlobalFolder(folder);
    updateDate.Format(SchoolConfigFile::kDatePattern);
    updateDateTime.Format(SchoolConfigFile::kDateTimePattern);

    Entries read;
    LoadSchoolConfig(folder, read.list);
    const XFileSpec saved = Folder(savedFolder);
    WriteSchoolConfig(saved, read.list);
    Entries again;
    LoadSchoolConfig(saved, again.list);
    fuzz::Require(SameEntries(read.list, again.list), "a saved run-state file reads back as it was read");
    return 0;
}
