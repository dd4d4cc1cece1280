#include "base/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/unique_fd.hpp"

namespace vorlane::base {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on links in a path

Failure<ReplaceFailure> failed(ReplaceStep step, int error = errno) {
    return fail(ReplaceFailure{step, error});
}

// The file a write to `path` lands in: `path` itself, or what its chain of symbolic links ends
// at (which need not exist yet).
Result<std::filesystem::path, int> follow_links(std::filesystem::path path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(path, error);
        if (error || !std::filesystem::is_symlink(status))
            return path;
        auto next = std::filesystem::read_symlink(path, error);
        if (error)
            return fail(error.value());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return fail(ELOOP);
}

// Removes the temporary file unless it has been renamed into place or is to be kept.
struct TempFileGuard {
    std::string path;
    bool remove = true;
    ~TempFileGuard() {
        if (remove)
            ::unlink(path.c_str());
    }
};

Result<void, int> write_all(const UniqueFd& fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

Result<void, ReplaceFailure> replace_file(const std::filesystem::path& target,
                                          std::string_view bytes, std::string_view temp_name) {
    auto followed = follow_links(target);
    if (!followed)
        return failed(ReplaceStep::Write, followed.error());
    const std::filesystem::path& destination = *followed;
    const auto folder =
        destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");

    // The mode the new content gets: the existing file's, else private to the user.
    mode_t mode = 0600;
    struct stat existing {};
    if (::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;

    UniqueFd fd;
    TempFileGuard guard;
    if (temp_name.empty()) {
        std::string pattern = (folder / ("." + destination.filename().string() + ".XXXXXX"));
        fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd)
            return failed(ReplaceStep::Write);
        guard.path = pattern;
    } else {
        guard.path = folder / temp_name;
        guard.remove = false;
        // Whatever stands under the temporary name is replaced, without being opened: a FIFO
        // left there would block the open, a link would send the write elsewhere.
        if (::unlink(guard.path.c_str()) != 0 && errno != ENOENT)
            return failed(ReplaceStep::Write);
        fd.reset(
            ::open(guard.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd)
            return failed(ReplaceStep::Write);
    }
    // The mode chosen above, whatever the umask made of the creation mode.
    if (::fchmod(fd.get(), mode) != 0)
        return failed(ReplaceStep::Write);
    if (auto written = write_all(fd, bytes); !written)
        return failed(ReplaceStep::Write, written.error());
    if (::fsync(fd.get()) != 0)
        return failed(ReplaceStep::Write);
    if (::close(fd.release()) != 0)
        return failed(ReplaceStep::Write);
    if (std::rename(guard.path.c_str(), destination.c_str()) != 0)
        return failed(ReplaceStep::Rename);
    guard.remove = false;
    return {};
}

}  // namespace vorlane::base
