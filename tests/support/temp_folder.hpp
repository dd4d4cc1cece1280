#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vorlane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end
// (also when a test took its permissions away).
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Creates or truncates `path` with `bytes`; `executable` makes it mode 0755.
void write_file(const std::filesystem::path& path, std::string_view bytes, bool executable = false);

}  // namespace vorlane::testing
