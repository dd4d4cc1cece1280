/*
 * Turns two JSON texts into typed settings and stops at the first fault, so a caller gets either a
 * complete value or one line of text. Both parsers refuse a text that is not an object, then check
 * each member they need for presence and type before storing it. The configuration is read in a
 * fixed order, top-level texts, window, then the two maps, which decides the fault reported when
 * there are several. Members that are not asked for are ignored. The permission sets filled here
 * are what the lookup in allows reads.
 */
#include "shell/app_config.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shell/shell_texts.hpp"

namespace vorlane::shell {
namespace {

using nlohmann::json;

// The text member `key` of `object`, or an error naming it.
Result<std::string, std::string> text_member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fail(fmt::format(texts::kMissingText, key));
    return it->get<std::string>();
}

// Takes whole and fractional JSON numbers alike, so 800 reads as 800.0, while "800" in quotes is
// refused.
Result<double, std::string> number_member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fail(fmt::format(texts::kMissingNumber, key));
    return it->get<double>();
}

// An empty object gives an empty map, but an absent one is an error. A single value that is not
// text fails the whole map, and the error names both the map and the member.
Result<std::map<std::string, std::string>, std::string> text_map(const json& object,
                                                                 const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return fail(fmt::format(texts::kMissingObject, key));
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : it->items()) {
        if (!value.is_string())
            return fail(fmt::format(texts::kMemberNotText, key, name));
        out[name] = value.get<std::string>();
    }
    return out;
}

}  // namespace

// The two sets are independent, so every listed window holds every listed function; there are no
// grants per pair. Names must match exactly, case included, and an empty set on either side grants
// nothing. The views are copied because a set with the default ordering cannot be searched by
// string_view.
bool PagePermissions::allows(std::string_view window_label, std::string_view function) const {
    return windows.contains(std::string(window_label)) && allowed.contains(std::string(function));
}

Result<AppConfig, std::string> parse_app_config(std::string_view json_text) {
    // The false turns exceptions off: malformed text comes back as a discarded value, which the
    // next check turns into an error.
    json doc = json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return fail(std::string(texts::kConfigurationNotAnObject));
    AppConfig config;
    // Each row ties a required key to the field it fills. The array has the same name as the
    // namespace of messages, yet texts::kMissingObject below still compiles, because a name before
    // :: is looked up only among namespaces, types and templates.
    const std::pair<const char*, std::string*> texts[] = {
        {"productName", &config.product_name},
        {"version", &config.version},
        {"identifier", &config.identifier},
        {"packageName", &config.package_name},
        {"description", &config.description},
        {"authors", &config.authors},
        {"scheme", &config.scheme},
        {"host", &config.host},
    };
    for (const auto& [key, target] : texts) {
        auto value = text_member(doc, key);
        if (!value)
            return fail(value.error());
        *target = std::move(value.value());
    }
    auto window = doc.find("window");
    if (window == doc.end() || !window->is_object())
        return fail(fmt::format(texts::kMissingObject, "window"));
    const std::pair<const char*, std::string*> window_texts[] = {{"label", &config.window.label},
                                                                 {"page", &config.window.page},
                                                                 {"title", &config.window.title}};
    for (const auto& [key, target] : window_texts) {
        auto value = text_member(*window, key);
        if (!value)
            return fail(value.error());
        *target = std::move(value.value());
    }
    const std::pair<const char*, double*> sizes[] = {{"width", &config.window.width},
                                                     {"height", &config.window.height},
                                                     {"minWidth", &config.window.min_width},
                                                     {"minHeight", &config.window.min_height}};
    for (const auto& [key, target] : sizes) {
        auto value = number_member(*window, key);
        if (!value)
            return fail(value.error());
        *target = *value;
    }
    auto policy = text_map(doc, "contentSecurityPolicy");
    if (!policy)
        return fail(policy.error());
    config.content_policy = std::move(policy.value());
    auto links = text_map(doc, "helpLinks");
    if (!links)
        return fail(links.error());
    config.help_links = std::move(links.value());
    return config;
}

Result<PagePermissions, std::string> parse_page_permissions(std::string_view json_text) {
    json doc = json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return fail(std::string(texts::kPermissionsNotAnObject));
    PagePermissions permissions;
    // Both pairs must deduce to the same type, or the braced list has no element type and the loop
    // does not compile.
    for (const auto& [key, target] :
         {std::pair{"windows", &permissions.windows}, std::pair{"allow", &permissions.allowed}}) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_array())
            return fail(fmt::format(texts::kMissingList, key));
        for (const auto& item : *it) {
            if (!item.is_string())
                return fail(fmt::format(texts::kListNotTexts, key));
            // A name listed twice is kept once, since the target is a set.
            target->insert(item.get<std::string>());
        }
    }
    return permissions;
}

}  // namespace vorlane::shell
