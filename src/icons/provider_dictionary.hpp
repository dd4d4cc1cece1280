#pragma once

// The provider dictionary: from a provider key to the display name, icon path and dark-theme flag
// of the catalogue's provider that claimed it first.

#include "base/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorlane::icons {

struct DictionaryEntry {
    std::string name;  // the display name, exactly as in the catalogue
    std::string icon;  // the icon path, trimmed; it always passes usable_icon_path
    bool invert_on_dark = false;
    bool operator==(const DictionaryEntry&) const = default;
};

using ProviderDictionary = std::unordered_map<std::string, DictionaryEntry>;

// The hosts of providers' documentation sites end with this; what stands before it is the
// provider's site key.
inline constexpr std::string_view kProviderSiteSuffix = "-provider.vorlane.io";

// An icon path on the maker's site: at least 5 bytes, under "/img/", no ".." or "//", only ASCII
// letters, digits, '-', '.', '/', '_', and an image extension (png, jpg, jpeg, webp, svg, ico in
// any case). `path` is already trimmed.
bool usable_icon_path(std::string_view path);

// The key that the documentation address gives ("https://aws-provider.vorlane.io/..." gives
// "aws"), or nothing when it gives none.
std::optional<std::string> site_key(std::string_view href);

// The dictionary of a catalogue text, or "not a provider dictionary: {}" with the reader's
// description, or "the provider dictionary has no usable entries". Never an empty dictionary.
Result<ProviderDictionary, std::string> build_provider_dictionary(std::string_view text);

}  // namespace vorlane::icons
