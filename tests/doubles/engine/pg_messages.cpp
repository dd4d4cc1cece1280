/*
 * Encodes server messages into a caller's byte buffer and decodes the start-up parameters. Each
 * message method calls begin, appends its fields through the integer and string helpers, and calls
 * finish, which fills in the length. Only one start position is kept, so messages are built one
 * after another and not nested. Integers are written and read in network byte order.
 */
#include "pg_messages.hpp"

namespace vorlane::double_engine::pg {

namespace {

constexpr std::int32_t kTextTypeOid = 25;

}  // namespace

void MessageWriter::begin(char type) {
    out_.push_back(type);
    // The length field starts here, after the type byte, because the protocol counts the length
    // field itself but not the type.
    message_start_ = out_.size();
    int32(0);  // length, filled in by finish()
}

void MessageWriter::finish() {
    // For ready_for_query this is 4 length bytes plus 1 status byte, so 5, written over the
    // placeholder as 00 00 00 05.
    const auto length = static_cast<std::uint32_t>(out_.size() - message_start_);
    for (int i = 0; i < 4; ++i) {
        out_[message_start_ + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
    }
}

void MessageWriter::int16(std::int16_t value) {
    // Going through the unsigned type makes the shifts well defined for negative values; -1
    // becomes ff ff.
    const auto bits = static_cast<std::uint16_t>(value);
    out_.push_back(static_cast<char>(bits >> 8));
    out_.push_back(static_cast<char>(bits & 0xff));
}

void MessageWriter::int32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out_.push_back(static_cast<char>((bits >> shift) & 0xff));
    }
}

void MessageWriter::cstring(std::string_view text) {
    // A NUL inside would end the field early on the client's side; cut it there ourselves.
    out_.append(text.substr(0, text.find('\0')));
    out_.push_back('\0');
}

void MessageWriter::authentication_ok() {
    begin('R');
    int32(0);
    finish();
}

void MessageWriter::parameter_status(std::string_view name, std::string_view value) {
    begin('S');
    cstring(name);
    cstring(value);
    finish();
}

void MessageWriter::backend_key_data(std::int32_t process_id, std::int32_t secret) {
    begin('K');
    int32(process_id);
    int32(secret);
    finish();
}

void MessageWriter::ready_for_query(char status) {
    begin('Z');
    out_.push_back(status);
    finish();
}

void MessageWriter::row_description(const std::vector<std::string>& columns) {
    begin('T');
    int16(static_cast<std::int16_t>(columns.size()));
    for (const std::string& column : columns) {
        cstring(column);
        int32(0);             // table oid
        int16(0);             // column number
        int32(kTextTypeOid);  // every column is text
        int16(-1);            // variable length
        int32(-1);            // no type modifier
        int16(0);             // text format
    }
    finish();
}

// A null cell is a length of -1 with no bytes after it, while an empty string has length 0. The
// text "ab" is written as 00 00 00 02 followed by its two bytes, with no terminator.
void MessageWriter::data_row(const std::vector<Cell>& cells) {
    begin('D');
    int16(static_cast<std::int16_t>(cells.size()));
    for (const Cell& cell : cells) {
        if (!cell) {
            int32(-1);
            continue;
        }
        int32(static_cast<std::int32_t>(cell->size()));
        out_.append(*cell);
    }
    finish();
}

void MessageWriter::command_complete(std::string_view tag) {
    begin('C');
    cstring(tag);
    finish();
}

void MessageWriter::empty_query_response() {
    begin('I');
    finish();
}

// Each field is a one-byte code and a terminated string. The severity goes out twice, since
// protocol 3 has a localizable S field and a V field that is not localized. The final zero byte
// ends the list and is needed even without a detail.
void MessageWriter::report_fields(const Report& report) {
    out_.push_back('S');
    cstring(report.severity);
    out_.push_back('V');
    cstring(report.severity);
    out_.push_back('C');
    cstring(report.code);
    out_.push_back('M');
    cstring(report.message);
    if (report.detail) {
        out_.push_back('D');
        cstring(*report.detail);
    }
    out_.push_back('\0');
}

void MessageWriter::notice(const Report& report) {
    begin('N');
    report_fields(report);
    finish();
}

void MessageWriter::error(const Report& report) {
    begin('E');
    report_fields(report);
    finish();
}

std::int32_t read_int32(const char* data) {
    // Read as unsigned bytes so that values from 0x80 up are not sign-extended into the higher
    // bits. The caller must supply four readable bytes; 00 03 00 00 gives 196608, which is
    // kProtocol3.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 24) |
                                     (std::uint32_t{bytes[1]} << 16) |
                                     (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]});
}

// Reads pairs until an empty name. For "user\0bob\0\0" the name ends at 4 and the value at 8, and
// the empty name at 9 closes the list. A body that stops before that, including an empty one,
// gives none. A repeated name keeps its last value, and bytes after the closing zero are ignored.
std::optional<std::map<std::string, std::string>> parse_startup_parameters(std::string_view body) {
    std::map<std::string, std::string> parameters;
    std::size_t at = 0;
    while (true) {
        const std::size_t name_end = body.find('\0', at);
        if (name_end == std::string_view::npos) {
            return std::nullopt;
        }
        if (name_end == at) {
            return parameters;  // the closing empty name
        }
        const std::size_t value_end = body.find('\0', name_end + 1);
        if (value_end == std::string_view::npos) {
            return std::nullopt;
        }
        parameters[std::string(body.substr(at, name_end - at))] =
            std::string(body.substr(name_end + 1, value_end - name_end - 1));
        at = value_end + 1;
    }
}

}  // namespace vorlane::double_engine::pg
