#pragma once

#include <nlohmann/json.hpp>

#include "icons/icon_service.hpp"
#include "library/library_service.hpp"

// The page's JSON of provider icons and the query library.
namespace vorlane::ipc::wire {

// {"<provider>": {"dataUrl", "invertOnDark", "displayName"}, ...}
nlohmann::ordered_json provider_icons_json(const icons::ProviderIcons& icons);
nlohmann::ordered_json library_entry_json(const library::LibraryEntry& entry);
nlohmann::ordered_json library_index_json(const library::LibraryIndex& index);
nlohmann::ordered_json library_document_json(const library::LibraryDocument& document);

}  // namespace vorlane::ipc::wire
