#include "FuzzSupport.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fuzz {

namespace {

// Standard error as the process started with it: a target may point the C
// stream elsewhere to read what the program writes.
FILE* const Report = stderr;

} // namespace

void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(Report, "fuzz property failed: %s\n", what);
    std::abort();
}

void Require(bool condition, const char* what, const std::string& detail)
{
    if (condition)
        return;
    std::fprintf(Report, "fuzz property failed: %s\n  on: \"%s\"\n", what, detail.c_str());
    std::abort();
}

std::string Bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

namespace {

// The parser puts back the value after a long option's '=' and the rest of a
// short option, and reads them as tokens of their own.
bool TokenMayEndProcess(const std::string& token)
{
    if (token == "--")
        return true;
    if (token.rfind("--", 0) == 0) {
        const std::size_t equals = token.find('=');
        return equals != std::string::npos && TokenMayEndProcess(token.substr(equals + 1));
    }
    return token.size() > 2 && token[0] == '-' && TokenMayEndProcess(token.substr(2));
}

} // namespace

bool ArgumentsMayEndProcess(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (TokenMayEndProcess(arg))
            return true;
    }
    return false;
}

void EnsureQtApplication()
{
    static int argc = 1;
    static char name[] = "vesk-fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the frame's singletons may use it up to the end.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

namespace {

// Memory-backed when the machine has /dev/shm: a target writes its input file
// once per execution, and a disk-backed folder would cost most of the time.
std::filesystem::path ScratchParent()
{
    if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

class Scratch
{
public:
    Scratch()
    {
        std::string pattern = (ScratchParent() / "vesk-fuzz-XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr, "no scratch folder could be made");
        path_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace

const std::string& ScratchFolder()
{
    static Scratch folder;
    return folder.Path();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    Require(bool(out), "the input file could not be written");
}

void DiscardStandardOutput()
{
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

} // namespace fuzz
