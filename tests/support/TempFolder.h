#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    // prefix names the folder, so a leftover one tells which test made it.
    explicit TempFolder(const std::string& prefix = "vesk-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Without a trailing separator.
    const std::string& Path() const { return path_; }
    // With the trailing separator, as a folder spec has it.
    std::string Folder() const { return path_ + "/"; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
