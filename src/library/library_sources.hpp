#pragma once

// Where the query library comes from, and how fresh its cached copies must be.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlane::library {

// The raw files of the maker's query-library repository at branch main, without a trailing "/".
std::string shipped_library_base_url();

// "{base}/static/docs/query-library/index.json".
std::string index_url(std::string_view base_url);
// "{base}/query-library/queries/{id}.md", the id as given, its "/" included.
std::string document_url(std::string_view base_url, std::string_view id);

inline constexpr std::uint64_t kIndexCap = 4'194'304;
inline constexpr std::uint64_t kDocumentCap = 524'288;
inline constexpr std::chrono::seconds kIndexFreshFor{21'600};
inline constexpr std::chrono::seconds kDocumentFreshFor{86'400};

}  // namespace vorlane::library
