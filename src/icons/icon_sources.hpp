#pragma once

// Where the provider catalogue and icons come from, and how fresh their cached copies must be.

#include <chrono>
#include <cstdint>
#include <string>

namespace vorlane::icons {

struct IconSources {
    // The catalogue file of the maker's web-site repository, as a raw-file host serves it.
    std::string catalogue_url;
    // The maker's web site, without a trailing "/"; an icon path is appended to it.
    std::string icon_base_url;
};

// The addresses of the shipped program.
IconSources shipped_icon_sources();

inline constexpr std::uint64_t kCatalogueCap = 1'048'576;
inline constexpr std::uint64_t kIconCap = 524'288;
inline constexpr std::chrono::seconds kCatalogueFreshFor{86'400};
inline constexpr std::chrono::seconds kIconFreshFor{2'592'000};

}  // namespace vorlane::icons
