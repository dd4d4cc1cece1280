/*
 * Writes new content to a temporary sibling and renames it onto the target; one error value runs
 * through the steps, so the first failure skips the rest and removes the temporary file.
 */
#include "agent/copilot/whole_file.hpp"

#include "platform/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorlane::agent::copilot {

namespace {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno and could repeat forever, so it becomes EIO.
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return 0;
}

}  // namespace

Result<void, int> write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
    // It shares the target's folder because rename() cannot cross file systems; a/b.json gives
    // a/.b.json.XXXXXX, whose X's mkostemp replaces in place.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).native();
    platform::UniqueFd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (!file)
        return fail(errno);
    int error = write_all(file.get(), bytes);
    if (error == 0 && ::fsync(file.get()) != 0)
        error = errno;
    // release() gives up ownership so that the descriptor is not closed a second time by UniqueFd.
    if (error == 0 && ::close(file.release()) != 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return fail(error);
    }
    return {};
}

}  // namespace vorlane::agent::copilot
