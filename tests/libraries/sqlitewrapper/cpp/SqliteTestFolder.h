#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <cstdlib>

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class SqliteTestFolder {
public:
    SqliteTestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-sqlite-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~SqliteTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SqliteTestFolder(const SqliteTestFolder&) = delete;
    SqliteTestFolder& operator=(const SqliteTestFolder&) = delete;

    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
