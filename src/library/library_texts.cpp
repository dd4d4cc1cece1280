/*
 * Fills the message templates; the refused id is escaped, while the store calls entry_not_fetched
 * only after the id has passed the entry rule.
 */
#include "library/library_texts.hpp"

#include "core/text.hpp"

#include <fmt/format.h>

namespace vorlane::library {

std::string not_an_entry(std::string_view id) {
    return fmt::format(texts::kNotAnEntry, core::escape_for_message(id));
}

std::string entry_not_fetched(std::string_view id) {
    return fmt::format(texts::kEntryNotFetched, id);
}

std::string index_unreadable(std::string_view cause) {
    return fmt::format(texts::kIndexUnreadable, cause);
}

}  // namespace vorlane::library
