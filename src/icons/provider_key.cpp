/*
 * Brings provider names to one spelling for use as keys, and recognises the engine's own keys.
 */
#include "icons/provider_key.hpp"

#include "core/white_space.hpp"

namespace vorlane::icons {

std::string provider_key(std::string_view name) {
    std::string key(core::trim_white_space(name));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '-')
            c = '_';
    }
    return key;
}

bool is_engine_provider_key(std::string_view key) {
    // Expects a key from provider_key: "vorlane-x" matches only once its "-" has become "_".
    return key == "vorlane" || key.starts_with("vorlane_");
}

}  // namespace vorlane::icons
