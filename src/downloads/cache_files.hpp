#pragma once

// The caches' files on disk: reading one with its age, and writing one whole. None of these
// fails toward the caller: what cannot be read is absent, a write that fails is dropped.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

namespace vorlane::downloads {

// The time since a file's last modification, in units of 100 ns, never negative, not rounded.
// Callers compare it exactly: a limit of N seconds means an age below N seconds.
using CacheAge = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// The age of the file at `path`; nothing when its metadata cannot be read or its modification
// time lies in the future.
std::optional<CacheAge> file_age(const std::filesystem::path& path);

struct CachedText {
    std::string text;
    CacheAge age;
};

// The whole file as text with its age; nothing when it cannot be read, is not valid UTF-8, or
// its age cannot be told.
std::optional<CachedText> read_cached_text(const std::filesystem::path& path);

// Makes `bytes` the whole content of the file at `path`, creating the missing folders above it.
// Readers see either the old content or the new one, never a part. Failures are ignored.
void write_cache_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vorlane::downloads
