#pragma once

// The provider catalogue as written: an array of categories, each with its providers. The reader
// is strict: a wrong type, a null, a key given twice or text after the array refuses the whole
// document.

#include "base/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vorlane::icons {

struct RawProvider {
    std::string name;
    std::string href;
    std::string icon;
    std::vector<std::string> registry_aliases;
    bool invert_on_dark = false;
};

struct RawCategory {
    std::vector<RawProvider> providers;
};

// The categories in document order, or the JSON reader's description of the fault with its line
// and column (records named "struct RawCategory" and "struct RawProvider").
Result<std::vector<RawCategory>, std::string> read_catalogue(std::string_view text);

}  // namespace vorlane::icons
