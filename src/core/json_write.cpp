/*
 * Serialises through the library's dump, where an indent of -1 gives one line, 2 gives the
 * indented layout, and the `false` argument keeps non-ASCII characters unescaped.
 */
#include "core/json_write.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::core {

namespace {

// The library's default handler would throw on invalid UTF-8.
constexpr auto kReplaceInvalid = nlohmann::json::error_handler_t::replace;

}  // namespace

std::string json_quote(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, kReplaceInvalid);
}

std::string to_compact_json(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, kReplaceInvalid);
}

std::string to_compact_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, kReplaceInvalid);
}

std::string to_pretty_json(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, kReplaceInvalid);
}

}  // namespace vorlane::core
