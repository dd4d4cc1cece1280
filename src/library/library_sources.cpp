/*
 * Joins base address, fixed path and id with "/" and nothing more: a base ending in "/" would give
 * "//", and the id goes in unescaped.
 */
#include "library/library_sources.hpp"

#include <fmt/format.h>

namespace vorlane::library {

std::string shipped_library_base_url() {
    return "https://raw.githubusercontent.com/vorlane/vorlane-query-library/main";
}

std::string index_url(std::string_view base_url) {
    return fmt::format("{}/{}", base_url, "static/docs/query-library/index.json");
}

std::string document_url(std::string_view base_url, std::string_view id) {
    return fmt::format("{}/{}/{}.md", base_url, "query-library/queries", id);
}

}  // namespace vorlane::library
