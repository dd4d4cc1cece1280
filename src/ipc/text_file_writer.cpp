/*
 * Writes a whole file through a temporary one, and derives a file name from a suggested path.
 * TempFile owns both the descriptor and the file on disk, so each early return in
 * replace_file_contents cleans up both. The order write, fsync, close, rename matters: the target
 * name must not point to the new file before its bytes are flushed.
 */
#include "ipc/text_file_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/errno_text.hpp"

namespace vorlane::ipc {
namespace {

// Closes the descriptor and removes the temporary file unless it was renamed into place.
class TempFile {
  public:
    TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~TempFile() {
        close_fd();
        if (!kept_)
            ::unlink(path_.c_str());
    }
    // A copy would close the same descriptor and remove the same path a second time.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    int close_fd() {
        int result = fd_ >= 0 ? ::close(fd_) : 0;
        // Cleared even when close fails, so the destructor's call does not close a number that may
        // by then belong to another file.
        fd_ = -1;
        return result;
    }
    void keep() { kept_ = true; }

  private:
    int fd_;
    std::string path_;
    bool kept_ = false;
};

// `errno` is read for the argument before ~TempFile runs, whose close and unlink could overwrite
// it.
Result<void, std::string> os_failure(int error) {
    return fail(platform::errno_text(error));
}

}  // namespace

Result<void, std::string> replace_file_contents(const std::string& path,
                                                std::string_view contents) {
    const std::filesystem::path target(path);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // The same folder keeps both names on one file system, which rename needs. "/data/out.csv"
    // gives "/data/.out.csv.XXXXXX".
    std::string pattern = folder + "/." + target.filename().string() + ".XXXXXX";
    // mkostemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return os_failure(errno);
    TempFile temp(fd, name.data());

    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(temp.fd(), data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return os_failure(errno);
        }
        // write may take fewer bytes than asked; the loop goes on with the rest.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(temp.fd()) != 0)
        return os_failure(errno);
    if (temp.close_fd() != 0)
        return os_failure(errno);
    if (::rename(temp.path().c_str(), path.c_str()) != 0)
        return os_failure(errno);
    temp.keep();
    return {};
}

std::string proposed_file_name(std::string_view suggested) {
    while (!suggested.empty() && (suggested.back() == '/' || suggested.back() == '\\'))
        suggested.remove_suffix(1);
    const auto separator = suggested.find_last_of("/\\");
    std::string_view last =
        separator == std::string_view::npos ? suggested : suggested.substr(separator + 1);
    // "C:\" loses its trailing separator above and arrives here as "C:", while "C:\out.csv" gives
    // "out.csv".
    const bool bare_drive =
        last.size() == 2 && last[1] == ':' &&
        ((last[0] >= 'A' && last[0] <= 'Z') || (last[0] >= 'a' && last[0] <= 'z'));
    if (last.empty() || last == "." || last == ".." || bare_drive)
        return "export";
    return std::string(last);
}

}  // namespace vorlane::ipc
