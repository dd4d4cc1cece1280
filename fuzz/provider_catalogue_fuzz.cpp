// The provider catalogue as downloaded, read into the provider dictionary.
//
// Invariants: the reader either gives the categories or says where the fault lies; a dictionary is
// never empty, its keys are provider keys (a blank name gives the empty key, which no provider
// has), and every icon path in it is usable.

#include <string>

#include "core/text.hpp"
#include "icons/catalogue_reader.hpp"
#include "icons/provider_dictionary.hpp"
#include "icons/provider_key.hpp"
#include "support/fuzz_support.hpp"

using namespace vorlane::icons;
using vorlane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = vorlane::fuzz::as_text(data, size);
    auto catalogue = read_catalogue(text);
    if (catalogue) {
        for (const auto& category : *catalogue)
            for (const auto& provider : category.providers)
                if (auto key = site_key(provider.href))
                    require(provider_key(*key) == *key, "a site key is a provider key");
    } else {
        require(catalogue.error().find(" at line ") != std::string::npos,
                "a catalogue's fault says where");
    }

    auto dictionary = build_provider_dictionary(text);
    if (!dictionary) {
        require(!dictionary.error().empty(), "a refused dictionary says why");
        require(!catalogue || dictionary.error() == "the provider dictionary has no usable entries",
                "a catalogue that reads is refused only for having no usable entries");
        return 0;
    }
    require(catalogue.has_value(), "a dictionary comes only from a catalogue that reads");
    require(!dictionary->empty(), "a dictionary is never empty");
    for (const auto& [key, entry] : *dictionary) {
        require(provider_key(key) == key, "a dictionary key is a provider key");
        require(usable_icon_path(entry.icon), "every icon path in a dictionary is usable");
    }
    return 0;
}
