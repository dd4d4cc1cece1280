#include "core/private_files.hpp"

#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vorlane::core {

using base::UniqueFd;

namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

// Writes all of `bytes`, going on after partial writes and interruptions.
std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

std::error_code create_private_folders(const std::filesystem::path& folder) {
    if (folder.empty())
        return {};
    // Walk up to the first existing ancestor, then create downwards.
    std::vector<std::filesystem::path> missing;
    std::filesystem::path current = folder;
    while (!current.empty()) {
        struct stat info {};
        if (::stat(current.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return std::make_error_code(std::errc::not_a_directory);
            break;
        }
        if (errno != ENOENT)
            return last_error();
        missing.push_back(current);
        const auto parent = current.parent_path();
        if (parent == current)
            break;
        current = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return last_error();
    }
    return {};
}

std::optional<std::uintmax_t> file_size_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uintmax_t>(info.st_size);
}

Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return fail(last_error());
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_error());
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::error_code append_line(const std::filesystem::path& path, std::string_view line) {
    base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!fd)
        return last_error();
    std::string record;
    record.reserve(line.size() + 1);
    record.append(line);
    record.push_back('\n');
    return write_all(fd.get(), record);
}

}  // namespace vorlane::core
