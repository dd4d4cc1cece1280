#pragma once

// The query library's sentences for the user, in one place.
namespace vorlane::library::texts {

inline constexpr const char* kIndexUnreachable =
    "The query library could not be reached, and there is no earlier copy to show.";
// {} is the id asked for.
inline constexpr const char* kNotAnEntry = "'{}' is not a query library entry.";

}  // namespace vorlane::library::texts
