#pragma once

// The assistant's sentences for the user, in one place.
namespace vorlane::agent::texts {

inline constexpr const char* kNotAvailable =
    "The assistant is not available in this version of Vorlane Workbench.";

}  // namespace vorlane::agent::texts
