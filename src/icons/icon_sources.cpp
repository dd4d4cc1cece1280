/*
 * Fixes the two web addresses that a store uses unless its configuration names others.
 */
#include "icons/icon_sources.hpp"

namespace vorlane::icons {

IconSources shipped_icon_sources() {
    return {
        "https://raw.githubusercontent.com/vorlane/vorlane.io/main/src/configs/providers.json",
        "https://vorlane.io",
    };
}

}  // namespace vorlane::icons
