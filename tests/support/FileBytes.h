#pragma once

#include <functional>
#include <string>

class XFile;

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

// Replaces the file with bytes, creating its missing parent folders.
void WriteBytes(const std::string& path, const std::string& bytes);

// Runs write on a fresh file in a temporary folder and returns the bytes it
// left there.
std::string BytesWrittenBy(const std::function<void(XFile&)>& write);
