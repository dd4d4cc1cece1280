#pragma once

#include "base/result.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlane::core {

// Deepest nesting of arrays and objects a strict read accepts; deeper texts are refused so that
// nothing downstream recurses without bound.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Reads `text` as exactly one JSON value with nothing but JSON white space (space, tab, line feed,
// carriage return) around it. Fails, with a text ending in " at line L column C", on a syntax
// error, a byte-order mark ("expected value"), text after the value ("trailing characters"), a key
// given twice in one object ("duplicate field `k`"), invalid UTF-8 and nesting deeper than
// kMaxJsonDepth ("recursion limit exceeded").
Result<nlohmann::json, std::string> parse_json_strict(std::string_view text);

// Says whether a key given twice in the object at `path` (the keys leading to it from the root;
// "[]" stands for an array element) is refused. Keys it lets through keep their last value, as
// readers that skip unknown content do.
using DuplicateKeyRule =
    std::function<bool(std::span<const std::string> path, std::string_view key)>;

// The rule that refuses no repeated key: each keeps its last value, as a browser's reader does.
bool refuse_no_duplicate(std::span<const std::string> path, std::string_view key);

// As above, but a key given twice is refused only where `refuse` says so.
Result<nlohmann::json, std::string> parse_json_strict(std::string_view text,
                                                      const DuplicateKeyRule& refuse);

// " at line L column C" for the first `offset` bytes of `text` having been read: lines count from
// 1, the column is the number of bytes read on the current line.
std::string position_suffix(std::string_view text, std::size_t offset);

// The byte offset just after the value that `where` names in `text` (for an object, just after its
// closing brace); nothing when the text holds no such value.
std::optional<std::size_t> locate_in_json(std::string_view text,
                                          const nlohmann::json::json_pointer& where);

}  // namespace vorlane::core
