/*
 * Builds the client's messages as byte strings ready to send. Where the size depends on the
 * content, a zero length is written first and patch_length fills it in once the body is complete.
 * The start-up message has no type byte, so its length sits at offset 0, while a query's sits at
 * 1.
 */
#include "query/wire/frontend_message.hpp"

#include <cstdint>

namespace vorlane::query::wire {

namespace {

// The major version is in the high 16 bits and the minor version, 0, in the low ones.
constexpr std::uint32_t kProtocol30 = 3U << 16;

// Most significant byte first, as the protocol sends integers.
void append_uint32(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void append_c_string(std::string& out, std::string_view text) {
    out.append(text);
    out.push_back('\0');
}

// Writes the length (which counts itself) into the four bytes at `at`.
void patch_length(std::string& out, std::size_t at) {
    const auto length = static_cast<std::uint32_t>(out.size() - at);
    std::string bytes;
    append_uint32(bytes, length);
    out.replace(at, 4, bytes);
}

}  // namespace

std::string startup_message(const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string out;
    append_uint32(out, 0);
    append_uint32(out, kProtocol30);
    for (const auto& [name, value] : parameters) {
        append_c_string(out, name);
        append_c_string(out, value);
    }
    // An empty name ends the parameter list, so no parameter may have one.
    out.push_back('\0');
    patch_length(out, 0);
    return out;
}

std::string query_message(std::string_view sql) {
    std::string out;
    // The six extra bytes are the type, the length and the closing NUL. "select 1" has 8 bytes,
    // giving a length field of 13 and a message of 14.
    out.reserve(sql.size() + 6);
    out.push_back('Q');
    append_uint32(out, 0);
    append_c_string(out, sql);
    patch_length(out, 1);
    return out;
}

std::string terminate_message() {
    std::string out(1, 'X');
    append_uint32(out, 4);
    return out;
}

}  // namespace vorlane::query::wire
