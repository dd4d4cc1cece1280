// PostgreSQL protocol 3 messages, server side: building what the server sends and reading the
// start-up packet. No I/O here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result_set.hpp"

namespace vorlane::double_engine::pg {

inline constexpr std::int32_t kProtocol3 = 196608;  // 3.0
inline constexpr std::int32_t kSslRequest = 80877103;
inline constexpr std::int32_t kGssEncRequest = 80877104;
inline constexpr std::int32_t kCancelRequest = 80877102;

// Largest start-up packet and largest ordinary message accepted from a client.
inline constexpr std::size_t kMaxStartupLength = 10000;
inline constexpr std::size_t kMaxMessageLength = 64 * 1024 * 1024;

// The fields of a NoticeResponse or ErrorResponse.
struct Report {
    std::string severity;  // ERROR, FATAL, NOTICE, WARNING, ...
    std::string code;      // SQLSTATE
    std::string message;
    std::optional<std::string> detail;
};

// Appends server messages to a byte buffer.
class MessageWriter {
  public:
    explicit MessageWriter(std::string& out) : out_(out) {}

    void authentication_ok();
    void parameter_status(std::string_view name, std::string_view value);
    void backend_key_data(std::int32_t process_id, std::int32_t secret);
    void ready_for_query(char status);
    void row_description(const std::vector<std::string>& columns);
    void data_row(const std::vector<Cell>& cells);
    void command_complete(std::string_view tag);
    void empty_query_response();
    void notice(const Report& report);
    void error(const Report& report);

  private:
    void begin(char type);
    void finish();
    void int16(std::int16_t value);
    void int32(std::int32_t value);
    void cstring(std::string_view text);
    void report_fields(const Report& report);

    std::string& out_;
    std::size_t message_start_ = 0;
};

// Returns the big-endian 32-bit integer at `data`.
std::int32_t read_int32(const char* data);

// Returns the name/value pairs of a StartupMessage body after the protocol number, or none when
// the pairs are not properly terminated.
std::optional<std::map<std::string, std::string>> parse_startup_parameters(std::string_view body);

}  // namespace vorlane::double_engine::pg
