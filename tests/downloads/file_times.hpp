#pragma once

// Setting a file's modification time relative to now, for cache-age tests.

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace vorlane::testing {

// Makes the file `age` old; a negative age puts its modification time in the future.
inline void set_file_age(const std::filesystem::path& path, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    const auto since_epoch = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
    const timespec times[2] = {{seconds.count(), nanos.count()}, {seconds.count(), nanos.count()}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path.string());
}

}  // namespace vorlane::testing
