/*
 * Reads and writes whole files in binary mode, so that tests can compare exact bytes with no line
 * ends translated.
 */
#include "FileBytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempFolder.h"
#include "XFile.h"

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, and there is no folder to create for it.
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string BytesWrittenBy(const std::function<void(XFile&)>& write)
{
    TempFolder temp("written");
    const std::string path = temp / "out.qmx";
    {
        // The inner block destroys file before ReadBytes opens the same path.
        XFile file;
        file.Open(XFileSpec(path.c_str()), XFile::kWrite, false);
        write(file);
    }
    return ReadBytes(path);
}
