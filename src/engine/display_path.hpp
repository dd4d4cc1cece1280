#pragma once

#include "core/text.hpp"

#include <filesystem>
#include <string>

namespace vorlane::engine {

// A path as it reaches statuses and messages: its bytes as text, with replacement characters for
// what is not valid UTF-8.
inline std::string display_path(const std::filesystem::path& path) {
    return core::to_valid_utf8(path.native());
}

}  // namespace vorlane::engine
