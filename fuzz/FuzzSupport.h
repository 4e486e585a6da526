#pragma once

// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Ends the run as a finding (libFuzzer saves the input) when a property of the
// reader does not hold; the text says which.
void Require(bool condition, const char* what);
// The same, showing the text the property was checked on.
void Require(bool condition, const char* what, const std::string& detail);

// The input as bytes.
std::string Bytes(const std::uint8_t* data, std::size_t size);

// Pieces of text between separator bytes; n separators give n + 1 pieces.
std::vector<std::string> Split(const std::string& text, char separator);

// Arguments that can put a bare "--" in front of the command-line parser,
// which ends the process by design (exit code 2; the unit tests cover it).
bool ArgumentsMayEndProcess(const std::vector<std::string>& args);

// The Qt application object the frame relies on (application folder, message
// handler), made once per process.
void EnsureQtApplication();

// A folder of this fuzzing process under the system's temporary folder,
// removed at exit: readers that take a file read one written there.
const std::string& ScratchFolder();
// Replaces the file's content with the bytes.
void WriteFile(const std::string& path, const std::string& bytes);

// Host lines and console log lines go nowhere: a fuzzer prints its own
// progress, and the frame's lines would bury it. Crash reports go to
// standard error and stay.
void DiscardStandardOutput();

} // namespace fuzz
