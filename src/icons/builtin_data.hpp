#pragma once

// What the executable carries for when nothing can be downloaded or read from the cache.

#include <string_view>

namespace vorlane::icons {

// The built-in copy of the provider catalogue, in the catalogue's own form.
std::string_view builtin_catalogue_text();

// The engine's own mark: a PNG of 64 by 64 pixels, 8-bit RGBA, not interlaced.
std::string_view builtin_provider_mark();

}  // namespace vorlane::icons
