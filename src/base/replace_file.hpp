#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vorlane::base {

// Which step of a replacement failed.
enum class ReplaceStep : std::uint8_t {
    Write,   // creating, writing or flushing the temporary file
    Rename,  // putting it in the target's place
};

struct ReplaceFailure {
    ReplaceStep step;
    int error;  // the errno value
};

// Replaces the file at `target` with `bytes` as one step: writes a temporary file in the target's
// folder, flushes it to the disk and renames it over the target, so a reader sees the old file or
// the new one, never a torn one, and a failure leaves the old file as it was.
// - A new file is created with mode 0600; replacing a file that exists keeps that file's mode.
// - A symbolic link is followed: its target is replaced and the link stays.
// - `temp_name` names the temporary file in the target's folder (a file of that name is
//   replaced, and left behind when the rename fails); empty picks a unique hidden name, removed
//   on any failure.
Result<void, ReplaceFailure> replace_file(const std::filesystem::path& target,
                                          std::string_view bytes, std::string_view temp_name = {});

}  // namespace vorlane::base
