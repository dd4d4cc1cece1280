/*
 * Turns catalogue text into a map from provider key to icon entry. read_catalogue parses the text,
 * then each provider with a usable icon path claims keys from its site address, its aliases and
 * its icon's folder. All three go through provider_key, the same normalisation that lookups use,
 * so both sides meet on one spelling. The first claim of a key wins, which makes document order
 * significant.
 */
#include "icons/provider_dictionary.hpp"

#include "core/white_space.hpp"
#include "icons/catalogue_reader.hpp"
#include "icons/provider_key.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace vorlane::icons {
namespace {

constexpr std::string_view kIconRoot = "/img/";
constexpr std::string_view kProvidersFolder = "/img/providers/";

bool icon_path_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '/' || c == '_';
}

bool image_extension(std::string_view path) {
    // Takes what follows the last dot of the whole path, so "/img/a.b/c" gives "b/c", which is not
    // in the list.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    constexpr std::array<std::string_view, 6> allowed = {"png",  "jpg", "jpeg",
                                                         "webp", "svg", "ico"};
    return std::find(allowed.begin(), allowed.end(), extension) != allowed.end();
}

// The key of the folder an icon lies in, below /img/providers/; empty when it lies directly there.
std::string folder_key(std::string_view icon) {
    if (!icon.starts_with(kProvidersFolder))
        return {};
    // For "/img/providers/aws/logo.png" the rest is "aws/logo.png" and the key "aws".
    const auto rest = icon.substr(kProvidersFolder.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return {};
    return provider_key(rest.substr(0, slash));
}

}  // namespace

bool usable_icon_path(std::string_view path) {
    return path.size() >= 5 && path.starts_with(kIconRoot) &&
           path.find("..") == std::string_view::npos && path.find("//") == std::string_view::npos &&
           std::all_of(path.begin(), path.end(), icon_path_char) && image_extension(path);
}

std::optional<std::string> site_key(std::string_view href) {
    constexpr std::string_view scheme = "https://";
    if (!href.starts_with(scheme))
        return std::nullopt;
    auto host = href.substr(scheme.size());
    // Without a "/", "?" or "#" the search gives npos, and substr keeps the whole host.
    host = host.substr(0, host.find_first_of("/?#"));
    // The host must be longer than the suffix, or the key would be empty.
    // "aws-native-provider.vorlane.io" has 30 bytes; less the suffix's 20, "aws-native" is left
    // and becomes "aws_native".
    if (host.size() <= kProviderSiteSuffix.size() || !host.ends_with(kProviderSiteSuffix))
        return std::nullopt;
    return provider_key(host.substr(0, host.size() - kProviderSiteSuffix.size()));
}

Result<ProviderDictionary, std::string> build_provider_dictionary(std::string_view text) {
    auto categories = read_catalogue(text);
    if (!categories)
        return fail("not a provider dictionary: " + categories.error());

    ProviderDictionary dictionary;
    // Folder keys come last, so they never displace a site or alias key, even a later one.
    std::vector<std::pair<std::string, DictionaryEntry>> deferred;
    for (const auto& category : *categories) {
        for (const auto& provider : category.providers) {
            const auto icon = core::trim_white_space(provider.icon);
            // A provider skipped here claims no key, so a later one with a usable icon can still
            // take it.
            if (!usable_icon_path(icon))
                continue;
            const DictionaryEntry entry{provider.name, std::string(icon), provider.invert_on_dark};
            // try_emplace keeps the first claim of a key.
            if (auto key = site_key(provider.href))
                dictionary.try_emplace(std::move(*key), entry);
            for (const auto& alias : provider.registry_aliases)
                dictionary.try_emplace(provider_key(alias), entry);
            if (auto key = folder_key(icon); !key.empty())
                deferred.emplace_back(std::move(key), entry);
        }
    }
    // Deferred keys keep document order, so among folders too the first provider wins.
    for (auto& [key, entry] : deferred)
        dictionary.try_emplace(std::move(key), std::move(entry));
    // Emptiness counts as a failure so that the store moves on to its next catalogue source.
    if (dictionary.empty())
        return fail(std::string("the provider dictionary has no usable entries"));
    return dictionary;
}

}  // namespace vorlane::icons
