/*
 * Reads tool arguments from a JSON object and turns them into SQL text. Absent and null values,
 * and empty strings, count as not given; a wrong type or a missing required value is thrown as an
 * RpcFailure with -32602, JSON-RPC's code for invalid parameters.
 */
#include "mcp_arguments.hpp"

#include <cctype>

#include "mcp_server.hpp"

namespace vorlane::double_engine {

using json = nlohmann::json;

namespace {

std::string quoted(const std::string& text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        // Doubling the quote keeps it inside the text: it's becomes 'it''s'.
        if (c == quote) {
            out += c;
        }
    }
    return out + quote;
}

}  // namespace

ToolArguments::ToolArguments(json object)
    : object_(object.is_object() ? std::move(object) : json::object()) {}

std::optional<std::string> ToolArguments::text(const char* name) const {
    const auto value = object_.find(name);
    if (value == object_.end() || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw RpcFailure{-32602, std::string("The argument ") + name + " must be a string."};
    }
    auto text = value->get<std::string>();
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

std::string ToolArguments::required(const char* name) const {
    auto value = text(name);
    if (!value) {
        throw RpcFailure{-32602, std::string("The argument ") + name + " is required."};
    }
    return *value;
}

std::optional<std::size_t> ToolArguments::row_limit() const {
    const auto value = object_.find("row_limit");
    if (value == object_.end() || value->is_null()) {
        return std::nullopt;
    }
    // The type is tested first; 5.0 is refused because JSON stores it as a float.
    if (!value->is_number_integer() || value->get<std::int64_t>() <= 0) {
        throw RpcFailure{-32602, "The argument row_limit must be a positive integer."};
    }
    return value->get<std::size_t>();
}

std::string statement_name(const std::string& text) {
    // Names that are empty, start with a digit or hold other characters get double quotes:
    // my_table stays bare, 2x becomes "2x".
    bool plain = !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0]));
    for (char c : text) {
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    }
    return plain ? text : quoted(text, '"');
}

std::string statement_path(const ToolArguments& arguments,
                           std::initializer_list<const char*> names) {
    std::string joined;
    for (const char* part : names) {
        // An empty joined marks the first part, since a required name is never empty.
        joined += (joined.empty() ? "" : ".") + statement_name(arguments.required(part));
    }
    return joined;
}

std::string string_literal(const std::string& text) {
    return quoted(text, '\'');
}

}  // namespace vorlane::double_engine
