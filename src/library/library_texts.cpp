#include "library/library_texts.hpp"

#include "library/entry_id.hpp"

#include <fmt/format.h>

namespace vorlane::library {

std::string not_an_entry(std::string_view id) {
    return fmt::format(fmt::runtime(texts::kNotAnEntry), escape_entry_id(id));
}

std::string entry_not_fetched(std::string_view id) {
    return fmt::format(fmt::runtime(texts::kEntryNotFetched), id);
}

std::string index_unreadable(std::string_view cause) {
    return fmt::format(fmt::runtime(texts::kIndexUnreadable), cause);
}

}  // namespace vorlane::library
