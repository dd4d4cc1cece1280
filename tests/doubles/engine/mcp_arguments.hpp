// Reading a tool call's arguments, and writing them into the engine's statements.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vorlane::double_engine {

// A call's arguments read by name. A null or empty text counts as absent; a mistyped or missing
// required argument throws RpcFailure (-32602).
class ToolArguments {
  public:
    explicit ToolArguments(nlohmann::json object);

    std::optional<std::string> text(const char* name) const;
    std::string required(const char* name) const;
    // The optional `row_limit`: a positive integer.
    std::optional<std::size_t> row_limit() const;

  private:
    nlohmann::json object_;
};

// A name as the engine's statements take it: bare when it is a plain identifier, else quoted.
std::string statement_name(const std::string& text);

// The required arguments `names`, each a statement name, joined by dots (p.s.r).
std::string statement_path(const ToolArguments& arguments,
                           std::initializer_list<const char*> names);

// `text` as a single-quoted string literal.
std::string string_literal(const std::string& text);

}  // namespace vorlane::double_engine
