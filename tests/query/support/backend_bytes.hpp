/*
 * Builds PostgreSQL backend messages as raw strings: a builder assembles the body and message()
 * puts the type byte and length in front. Integers go through the two append helpers, most
 * significant byte first. No state is kept between calls, so results can be joined into a longer
 * stream.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlane::query::testing {

// Server messages written out byte by byte, for tests that feed or replay them.
class BackendBytes {
  public:
    // The length counts its own four bytes and the body but not the type byte: ready() has a
    // one-byte body and comes out as 'Z', 00 00 00 05, 'I'.
    static std::string message(char type, const std::string& body) {
        std::string out(1, type);
        append_int32(out, static_cast<std::int32_t>(body.size() + 4));
        return out + body;
    }
    static std::string authentication(std::int32_t request) {
        std::string body;
        append_int32(body, request);
        return message('R', body);
    }
    static std::string ready() { return message('Z', "I"); }
    static std::string parameter(const std::string& name, const std::string& value) {
        return message('S', name + '\0' + value + '\0');
    }
    static std::string row_description(std::initializer_list<std::string> names) {
        std::string body;
        append_int16(body, static_cast<std::int16_t>(names.size()));
        for (const auto& name : names) {
            body += name + '\0';
            // Room for the protocol's fixed fields after each name (4+2+4+2+4+2 bytes); the zero
            // in the last one, the format, means text.
            body += std::string(18, '\0');
        }
        return message('T', body);
    }
    static std::string data_row(std::initializer_list<std::optional<std::string>> cells) {
        std::string body;
        append_int16(body, static_cast<std::int16_t>(cells.size()));
        for (const auto& cell : cells) {
            // A null cell is length -1 with no bytes after it, an empty string is length 0, so the
            // two stay distinct.
            append_int32(body, cell ? static_cast<std::int32_t>(cell->size()) : -1);
            if (cell)
                body += *cell;
        }
        return message('D', body);
    }
    static std::string complete(const std::string& tag) { return message('C', tag + '\0'); }
    // An ErrorResponse ('E') or NoticeResponse ('N') with the given fields.
    static std::string report(char type, std::vector<std::pair<char, std::string>> fields) {
        std::string body;
        for (const auto& [code, value] : fields)
            body += std::string(1, code) + value + '\0';
        // This zero stands where the next field code would be and ends the list, even an empty
        // one.
        body += '\0';
        return message(type, body);
    }
    static std::string error(const std::string& code, const std::string& text) {
        return report('E', {{'S', "ERROR"}, {'V', "ERROR"}, {'C', code}, {'M', text}});
    }

    static void append_int32(std::string& out, std::int32_t value) {
        // Shifting the unsigned form keeps the bits of negatives: -1 becomes FF FF FF FF.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(bits >> shift));
    }
    static void append_int16(std::string& out, std::int16_t value) {
        const auto bits = static_cast<std::uint16_t>(value);
        out.push_back(static_cast<char>(bits >> 8));
        out.push_back(static_cast<char>(bits));
    }
};

}  // namespace vorlane::query::testing
