/*
 * Cuts the server's byte stream into messages and decodes the bodies the connection needs.
 * next_frame runs first and yields a type and a body, and the caller picks the reader that fits
 * the type. Frames and DataRowCells are views into the caller's bytes and last no longer than
 * those, while reports and column names are copied into strings. Lengths are checked before bytes
 * are read.
 */
#include "query/wire/backend_message.hpp"

#include <cstring>

namespace vorlane::query::wire {

namespace {

// Longer than any message the server sends (a field is at most 1 GiB); a length beyond it means
// the stream is not what it should be.
constexpr std::uint32_t kLongestMessage = (1U << 30) + (1U << 20);

std::uint16_t read_uint16(const char* at) {
    // Unsigned bytes keep values from 0x80 up from turning negative before the shift. The high
    // byte comes first: 0x01 0x02 gives 258.
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// A NUL-terminated string at the front of `rest`, which is advanced past it.
std::optional<std::string_view> take_c_string(std::string_view& rest) {
    const auto end = rest.find('\0');
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return text;
}

}  // namespace

FrameStatus next_frame(std::string_view bytes, Frame& frame, std::size_t& size) {
    // One type byte and a four-byte length must be there before the length can be read.
    if (bytes.size() < 5)
        return FrameStatus::need_more;
    const auto length = static_cast<std::uint32_t>(read_int32(bytes.data() + 1));
    // The length counts its own four bytes, so less than 4 is impossible. A negative value becomes
    // a huge unsigned one and fails the upper limit.
    if (length < 4 || length > kLongestMessage)
        return FrameStatus::malformed;
    if (bytes.size() - 1 < length)
        return FrameStatus::need_more;
    frame.type = bytes[0];
    // The type byte is outside the length: a length of 5 means a one-byte body at offset 5 and a
    // size of 6.
    frame.body = bytes.substr(5, length - 4);
    size = std::size_t{length} + 1;
    return FrameStatus::frame;
}

std::optional<ServerReport> read_server_report(std::string_view body) {
    ServerReport report;
    std::string_view rest = body;
    for (;;) {
        // The field list must close with a zero byte, so running out of bytes before it means a
        // broken body.
        if (rest.empty())
            return std::nullopt;
        const char field = rest.front();
        rest.remove_prefix(1);
        if (field == '\0')
            break;
        const auto value = take_c_string(rest);
        if (!value)
            return std::nullopt;
        switch (field) {
            case 'S':
                report.severity = *value;
                break;
            case 'C':
                report.code = *value;
                break;
            case 'M':
                report.message = *value;
                break;
            case 'D':
                report.detail = std::string(*value);
                break;
            // Other fields are read past and dropped, since their values have already been taken
            // off `rest`.
            default:
                break;
        }
    }
    return rest.empty() ? std::optional<ServerReport>(std::move(report)) : std::nullopt;
}

std::optional<std::vector<std::string>> read_row_description(std::string_view body) {
    if (body.size() < 2)
        return std::nullopt;
    // A 16-bit count keeps the reservation below 65536 names, even for a broken body.
    const std::size_t count = read_uint16(body.data());
    std::string_view rest = body.substr(2);
    std::vector<std::string> names;
    names.reserve(count);
    // After each name: table oid, column number, type oid, type size, type modifier, format.
    constexpr std::size_t kColumnTail = 4 + 2 + 4 + 2 + 4 + 2;
    for (std::size_t column = 0; column < count; ++column) {
        const auto name = take_c_string(rest);
        if (!name || rest.size() < kColumnTail)
            return std::nullopt;
        rest.remove_prefix(kColumnTail);
        names.emplace_back(*name);
    }
    return rest.empty() ? std::optional(std::move(names)) : std::nullopt;
}

std::optional<std::int32_t> read_authentication(std::string_view body) {
    // A longer body is accepted because some authentication requests carry data after the code.
    if (body.size() < 4)
        return std::nullopt;
    return read_int32(body.data());
}

std::optional<char> read_ready_for_query(std::string_view body) {
    if (body.size() != 1)
        return std::nullopt;
    return body.front();
}

std::optional<DataRowCells> DataRowCells::read(std::string_view body) {
    if (body.size() < 2)
        return std::nullopt;
    const std::size_t count = read_uint16(body.data());
    const std::string_view cells = body.substr(2);
    std::size_t at = 0;
    // This pass checks every cell length against the body, which lets each() walk the cells later
    // without bounds checks.
    for (std::size_t column = 0; column < count; ++column) {
        // `at` never passes the end of `cells`, so the subtraction cannot wrap.
        if (cells.size() - at < 4)
            return std::nullopt;
        const std::int32_t length = read_int32(cells.data() + at);
        at += 4;
        // A length of -1 marks null and has no bytes after it, while 0 is an empty value.
        if (length < -1)
            return std::nullopt;
        if (length > 0) {
            if (cells.size() - at < static_cast<std::size_t>(length))
                return std::nullopt;
            at += static_cast<std::size_t>(length);
        }
    }
    if (at != cells.size())
        return std::nullopt;
    return DataRowCells(cells, count);
}

}  // namespace vorlane::query::wire
