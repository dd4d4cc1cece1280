/*
 * Builds the page's JSON for provider icons and the query library as ordered trees. The index and
 * the document have separate encoders: the index repeats library_entry_json for each entry, while
 * the document carries the markdown and statement.
 */
#include "ipc/wire/catalogue_json.hpp"

namespace vorlane::ipc::wire {

using ordered = nlohmann::ordered_json;

ordered provider_icons_json(const icons::ProviderIcons& icons) {
    // An object keyed by provider, in the iteration order of `icons`; no icons give {} and not
    // null.
    ordered out = ordered::object();
    for (const auto& [provider, icon] : icons)
        out[provider] = {{"dataUrl", icon.data_url},
                         {"invertOnDark", icon.invert_on_dark},
                         {"displayName", icon.display_name}};
    return out;
}

ordered library_entry_json(const library::LibraryEntry& entry) {
    // No key is left out for an empty value, so each entry has the same twelve keys.
    return {{"id", entry.id},
            {"title", entry.title},
            {"description", entry.description},
            {"providers", entry.providers},
            {"services", entry.services},
            {"tags", entry.tags},
            {"keywords", entry.keywords},
            {"intentKeywords", entry.intent_keywords},
            {"mutation", entry.mutation},
            {"verb", entry.verb},
            {"status", entry.status},
            {"requiredParams", entry.required_params}};
}

ordered library_index_json(const library::LibraryIndex& index) {
    ordered entries = ordered::array();
    for (const auto& entry : index.entries)
        entries.push_back(library_entry_json(entry));
    // Moved, so the array built above is not copied into the answer.
    return {{"entries", std::move(entries)},
            {"buildId", index.build_id},
            {"fromCache", index.from_cache}};
}

ordered library_document_json(const library::LibraryDocument& document) {
    // An absent statement is written as null, which keeps it distinct from an empty text.
    return {{"id", document.id},
            {"markdown", document.markdown},
            {"statement", document.statement ? ordered(*document.statement) : ordered(nullptr)}};
}

}  // namespace vorlane::ipc::wire
