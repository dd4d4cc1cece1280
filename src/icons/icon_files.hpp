#pragma once

// The icon store's files under its folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::icons {

// `providers.json`: the last downloaded catalogue that read as a dictionary.
std::filesystem::path catalogue_file(const std::filesystem::path& folder);

// The cached copy of an icon: in `icons`, named by the path without its leading "/" characters
// and with every other "/" made "_" (/img/providers/x/logo.png is img_providers_x_logo.png).
std::filesystem::path icon_file(const std::filesystem::path& folder, std::string_view icon_path);

// The file's bytes when they are an image that may be shown (shown_image_type); nothing when
// missing, unreadable, not an image, or too large a picture.
std::optional<std::string> read_image_file(const std::filesystem::path& path);

}  // namespace vorlane::icons
