#pragma once

#include "base/result.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::engine {

// The version in the engine's "--version" output: the first non-blank line must read "vorlane"
// and a second word that, after any leading 'v', starts with a digit. Nothing when the output is
// not recognised.
std::optional<std::string> parse_version_output(std::string_view output);

// How much of the "--version" output is read.
inline constexpr std::size_t kVersionOutputBytes = 64 * 1024;

// Runs `program --version` (outside any job; killed when the limit passes) and returns the version,
// or the failure text for the user.
boost::asio::awaitable<Result<std::string, std::string>> check_engine_version(
    std::filesystem::path program, std::chrono::milliseconds limit);

}  // namespace vorlane::engine
