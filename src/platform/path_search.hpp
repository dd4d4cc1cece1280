#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vorlane::platform {

// Whether `path` names a regular file this user may execute (links followed).
bool is_executable_file(const std::filesystem::path& path);

// The folders of a PATH value in order: split at ':', empty and relative entries dropped (a
// relative entry would make the search depend on the current folder).
std::vector<std::filesystem::path> split_path_variable(std::string_view value);

// The first `name` in a folder of `path_variable` that is an executable regular file.
std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_variable);

}  // namespace vorlane::platform
