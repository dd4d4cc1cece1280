// A raw PostgreSQL-protocol client for tests: it writes exactly the bytes a test asks for and
// reads messages one by one, so partial writes, pipelining and early hang-ups can be staged.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::double_engine::testing {

struct Message {
    char type = 0;
    std::string body;
};

// Building client messages.
std::string startup_packet(const std::map<std::string, std::string>& parameters);
std::string ssl_request();
std::string gssenc_request();
std::string cancel_request(std::int32_t process_id, std::int32_t secret);
std::string query_message(const std::string& sql);
std::string terminate_message();
std::string raw_message(char type, const std::string& body);

// Reading server messages.
std::int32_t int32_at(const std::string& data, std::size_t at);
// The cells of a DataRow; none for NULL.
std::vector<std::optional<std::string>> data_row_cells(const Message& row);
// The column names of a RowDescription.
std::vector<std::string> row_description_names(const Message& description);
// The fields of an ErrorResponse or NoticeResponse by their one-letter code.
std::map<char, std::string> report_fields(const Message& report);
// The types of `messages` as one string, e.g. "TDDCZ".
std::string message_types(const std::vector<Message>& messages);

class WireClient {
  public:
    // Connects to 127.0.0.1:port; connected() tells whether it worked.
    explicit WireClient(std::uint16_t port);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Writes all of `bytes`; false when the connection is gone.
    bool send(const std::string& bytes);
    // Writes `bytes` one at a time with a short pause between them.
    bool send_slowly(const std::string& bytes, std::chrono::microseconds pause);
    // Reads one byte (the answer to an SSL or GSS request).
    std::optional<char> read_byte();
    // Reads one message; none when the connection ended or the read limit passed.
    std::optional<Message> read_message();
    // Reads messages up to and including ReadyForQuery; stops early at the end of the
    // connection (the last message is then not a 'Z').
    std::vector<Message> read_until_ready();
    // True when the server has closed the connection (a read sees the end).
    bool closed_by_server();
    // Sends a StartupMessage for user and database "vorlane" and reads through ReadyForQuery;
    // keeps the BackendKeyData.
    bool log_in();
    std::int32_t process_id() const { return process_id_; }
    std::int32_t secret() const { return secret_; }
    // Runs one Query message and returns every message up to ReadyForQuery.
    std::vector<Message> query(const std::string& sql);
    void close();

  private:
    bool read_exact(char* data, std::size_t size);

    int fd_ = -1;
    std::int32_t process_id_ = 0;
    std::int32_t secret_ = 0;
};

}  // namespace vorlane::double_engine::testing
