#pragma once

// The query library's sentences for the user, in one place.

#include <string>
#include <string_view>

namespace vorlane::library::texts {

inline constexpr const char* kIndexUnreachable =
    "The query library could not be reached, and there is no earlier copy to show.";
// {} is the id asked for, escaped (core::escape_for_message).
inline constexpr const char* kNotAnEntry = "'{}' is not a query library entry.";
// {} is the id asked for, as it was given.
inline constexpr const char* kEntryNotFetched = "The query library entry {} could not be fetched.";
// {} is the JSON reader's description of the fault; never shown, since an unreadable index counts
// as missing.
inline constexpr const char* kIndexUnreadable = "The query library index could not be read: {}";

}  // namespace vorlane::library::texts

namespace vorlane::library {

// kNotAnEntry with the id escaped.
std::string not_an_entry(std::string_view id);
std::string entry_not_fetched(std::string_view id);
std::string index_unreadable(std::string_view cause);

}  // namespace vorlane::library
