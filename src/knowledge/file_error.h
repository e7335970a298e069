#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

namespace ilvea {

// A data file could not be read or written; the message names the path.
class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, const std::string& what)
        : std::runtime_error(what + ": \"" + path.string() + "\""), path_(path) {}
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace ilvea
