#include "core/private_files.hpp"

#include "base/errno_text.hpp"
#include "base/unique_fd.hpp"
#include "core/core_texts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace vorlane::core {

using base::UniqueFd;

namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

class FileRefusalCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "file refusal"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
            case FileRefusal::NotRegular:
                return texts::kNotRegularFile;
            case FileRefusal::TooLarge:
                return texts::kFileTooLarge;
        }
        return texts::kFileRefused;
    }
};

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

// Reads from `offset` to the end of the file, failing with TooLarge past `max_bytes`.
Result<std::string, std::error_code> read_from(int fd, off_t offset, std::uintmax_t max_bytes) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_error());
        }
        if (bytes.size() + static_cast<std::size_t>(got) > max_bytes)
            return fail(make_error_code(FileRefusal::TooLarge));  // it grew while being read
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

// Why a file of this type is refused: the system's own word for a folder, ours for the rest.
std::error_code refusal_for(mode_t type) {
    if (S_ISDIR(type))
        return {EISDIR, std::system_category()};
    return make_error_code(FileRefusal::NotRegular);
}

// Opens `path` when it is a regular file, or (with O_CREAT in `flags`) when it is missing. Anything
// else is refused before it is opened, so no device is ever opened and no FIFO waited on; the
// descriptor is checked again, as the path may change between the look and the open.
Result<UniqueFd, std::error_code> open_regular(const std::filesystem::path& path, int flags,
                                               mode_t mode = 0) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return fail(refusal_for(info.st_mode));
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        return fail(last_error());
    }
    UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (!fd)
        return fail(last_error());
    if (::fstat(fd.get(), &info) != 0)
        return fail(last_error());
    if (!S_ISREG(info.st_mode))
        return fail(refusal_for(info.st_mode));
    return fd;
}

std::uintmax_t size_of(const UniqueFd& fd) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return 0;
    return static_cast<std::uintmax_t>(info.st_size);
}

}  // namespace

const std::error_category& file_refusal_category() {
    static const FileRefusalCategory category;
    return category;
}

std::error_code make_error_code(FileRefusal refusal) {
    return {static_cast<int>(refusal), file_refusal_category()};
}

std::string file_error_text(std::error_code error) {
    if (error.category() == std::system_category())
        return base::errno_text(error.value());
    return error.message();
}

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

Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path,
                                                     std::uintmax_t max_bytes) {
    auto fd = open_regular(path, O_RDONLY);
    if (!fd)
        return fail(fd.error());
    if (size_of(*fd) > max_bytes)
        return fail(make_error_code(FileRefusal::TooLarge));
    return read_from(fd->get(), 0, max_bytes);
}

Result<std::string, std::error_code> read_file_tail(const std::filesystem::path& path,
                                                    std::uintmax_t max_bytes) {
    auto fd = open_regular(path, O_RDONLY);
    if (!fd)
        return fail(fd.error());
    const std::uintmax_t size = size_of(*fd);
    // One byte before the window tells whether the window starts on a line of its own.
    const std::uintmax_t start = size > max_bytes ? size - max_bytes - 1 : 0;
    // Room for what a writer appends meanwhile, and no more.
    const std::uintmax_t room = max_bytes > kNoSizeLimit / 4 ? kNoSizeLimit : 2 * max_bytes + 1;
    auto bytes = read_from(fd->get(), static_cast<off_t>(start), room);
    if (!bytes)
        return bytes;
    if (start > 0)
        bytes->erase(0, std::min(bytes->find('\n'), bytes->size() - 1) + 1);
    if (bytes->size() > max_bytes) {
        const auto line_start = bytes->find('\n', bytes->size() - max_bytes - 1);
        bytes->erase(0, std::min(line_start, bytes->size() - 1) + 1);
    }
    return bytes;
}

std::error_code append_line(const std::filesystem::path& path, std::string_view line) {
    auto fd = open_regular(path, O_RDWR | O_APPEND | O_CREAT, 0600);
    if (!fd)
        return fd.error();
    std::string record;
    record.reserve(line.size() + 2);
    if (const std::uintmax_t size = size_of(*fd); size > 0) {
        char last = '\n';
        if (::pread(fd->get(), &last, 1, static_cast<off_t>(size - 1)) == 1 && last != '\n')
            record.push_back('\n');
    }
    record.append(line);
    record.push_back('\n');
    return write_all(fd->get(), record);
}

}  // namespace vorlane::core
