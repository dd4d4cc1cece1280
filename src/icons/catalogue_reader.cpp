/*
 * Turns the catalogue's JSON text into categories of providers, top down: the root array, the
 * category objects in it, then the provider objects in those. Each level passes its position down
 * as a JSON pointer, so an error can tell where it arose. The first error ends the whole read and
 * no partial list is returned. Absent members keep the defaults of the raw structs.
 */
#include "icons/catalogue_reader.hpp"

#include "core/json_fields.hpp"

namespace vorlane::icons {
namespace {

using core::FieldError;
using core::JsonPointer;
using core::ObjectFields;
using nlohmann::json;

// Reads an optional text member into `out`; absent leaves the default.
std::optional<FieldError> text_member(const ObjectFields& fields, std::string_view key,
                                      std::string& out) {
    if (const json* value = fields.find(key)) {
        auto text = core::read_string(*value, fields.at(key));
        if (!text)
            return std::move(text).error();
        out = std::move(*text);
    }
    // Empty means no error, whether the member was read or absent; the caller is not told which.
    return std::nullopt;
}

Result<RawProvider, FieldError> read_provider(const json& value, const JsonPointer& where) {
    auto fields = ObjectFields::open(value, "struct RawProvider", where);
    if (!fields)
        return fail(std::move(fields).error());
    RawProvider provider;
    // The pairs point into `provider`, so each text lands straight in its field; their order
    // decides which of several faulty members is reported.
    for (auto [key, out] : {std::pair{"name", &provider.name}, std::pair{"href", &provider.href},
                            std::pair{"icon", &provider.icon}}) {
        if (auto error = text_member(*fields, key, *out))
            return fail(std::move(*error));
    }
    if (const json* aliases = fields->find("registryAliases")) {
        auto list = core::read_string_list(*aliases, fields->at("registryAliases"));
        if (!list)
            return fail(std::move(list).error());
        provider.registry_aliases = std::move(*list);
    }
    if (const json* invert = fields->find("invertOnDark")) {
        auto flag = core::read_bool(*invert, fields->at("invertOnDark"));
        if (!flag)
            return fail(std::move(flag).error());
        provider.invert_on_dark = *flag;
    }
    return provider;
}

Result<RawCategory, FieldError> read_category(const json& value, const JsonPointer& where) {
    auto fields = ObjectFields::open(value, "struct RawCategory", where);
    if (!fields)
        return fail(std::move(fields).error());
    RawCategory category;
    const json* providers = fields->find("providers");
    // A category without providers is valid and stays in the result, empty.
    if (providers == nullptr)
        return category;
    const auto at = fields->at("providers");
    if (!providers->is_array())
        return fail(core::invalid_type(*providers, "a sequence", at));
    for (std::size_t i = 0; i < providers->size(); ++i) {
        // The third provider of the first category is read at /0/providers/2.
        auto provider = read_provider((*providers)[i], at / i);
        if (!provider)
            return fail(std::move(provider).error());
        category.providers.push_back(std::move(*provider));
    }
    return category;
}

Result<std::vector<RawCategory>, FieldError> read_categories(const json& root) {
    if (!root.is_array())
        return fail(core::invalid_type(root, "a sequence", JsonPointer()));
    std::vector<RawCategory> categories;
    for (std::size_t i = 0; i < root.size(); ++i) {
        auto category = read_category(root[i], JsonPointer() / i);
        if (!category)
            return fail(std::move(category).error());
        categories.push_back(std::move(*category));
    }
    return categories;
}

// A key given twice is a fault in a provider record and for a category's `providers`; elsewhere
// (inside skipped values) it is not looked at.
bool refuses_duplicate(std::span<const std::string> path, std::string_view key) {
    // Array elements appear as "[]" whatever their index, so the keys of a provider have the path
    // [], providers, []. The exact length leaves out deeper objects, whose paths are longer.
    const bool in_category = path.size() == 1 && path[0] == "[]";
    const bool in_provider =
        path.size() == 3 && path[0] == "[]" && path[1] == "providers" && path[2] == "[]";
    return in_provider || (in_category && key == "providers");
}

}  // namespace

Result<std::vector<RawCategory>, std::string> read_catalogue(std::string_view text) {
    // Duplicates are judged while the text is read, because a parsed json object holds one value
    // per key.
    return core::read_json_text(text, read_categories, refuses_duplicate);
}

}  // namespace vorlane::icons
