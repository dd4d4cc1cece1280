/*
 * Names the cache files below the store's folder and reads an image back only if it passes
 * shown_image_type.
 */
#include "icons/icon_files.hpp"

#include "core/private_files.hpp"
#include "icons/image_size.hpp"

#include <algorithm>

namespace vorlane::icons {

std::filesystem::path catalogue_file(const std::filesystem::path& folder) {
    return folder / "providers.json";
}

std::filesystem::path icon_file(const std::filesystem::path& folder, std::string_view icon_path) {
    // A path that is empty or only "/" makes find_first_not_of return npos; std::min lowers that
    // to the size, so substr gives an empty name instead of throwing.
    std::string name(
        icon_path.substr(std::min(icon_path.find_first_not_of('/'), icon_path.size())));
    std::replace(name.begin(), name.end(), '/', '_');
    return folder / "icons" / name;
}

std::optional<std::string> read_image_file(const std::filesystem::path& path) {
    auto bytes = core::read_file_bytes(path);
    if (!bytes || !shown_image_type(*bytes))
        return std::nullopt;
    return std::move(*bytes);
}

}  // namespace vorlane::icons
