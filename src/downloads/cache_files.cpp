/*
 * Reads a cached file together with its age and writes one whole, turning each failure into an
 * absent value or a dropped write. A read takes the bytes first, checks them as UTF-8 and only
 * then asks for the age.
 */
#include "downloads/cache_files.hpp"

#include "base/replace_file.hpp"
#include "core/private_files.hpp"
#include "core/text.hpp"

#include <sys/stat.h>

namespace vorlane::downloads {

std::optional<CacheAge> file_age(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    const auto now = std::chrono::system_clock::now();
    // After the clock is set back, a file can seem to come from the future; giving it no age keeps
    // ages from going negative.
    if (modified > now)
        return std::nullopt;
    return std::chrono::duration_cast<CacheAge>(now - modified);
}

std::optional<CachedText> read_cached_text(const std::filesystem::path& path) {
    auto bytes = core::read_file_bytes(path);
    if (!bytes || !core::is_valid_utf8(*bytes))
        return std::nullopt;
    auto age = file_age(path);
    if (!age)
        return std::nullopt;
    return CachedText{std::move(*bytes), *age};
}

void write_cache_file(const std::filesystem::path& path, std::string_view bytes) {
    // A bare file name has an empty parent, so there is no folder to make.
    if (path.has_parent_path())
        (void)core::create_private_folders(path.parent_path());
    (void)base::replace_file(path, bytes);
}

}  // namespace vorlane::downloads
