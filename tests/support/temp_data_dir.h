#pragma once
// A fresh temporary directory that is the process's working directory (the data
// directory) for the fixture's life; the previous directory comes back after.

#include <filesystem>
#include <string>
#include <string_view>

namespace ilvea::test {

class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path_ / name; }
    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

} // namespace ilvea::test
