#pragma once

// A stand-in for the remote file hosts (catalogue, icons, query library): an HTTPS server on a
// loopback port with a certificate made when it starts. Each test scripts the answer for each
// path and reads back the requests it received.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::doubles {

// One scripted answer.
struct Reply {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // How the length is told: the body's own size (the default), another number, or not at all
    // (the body goes out in chunks).
    std::optional<std::uint64_t> declared_length;
    bool chunked = false;
    // After the head and the body bytes, send nothing more and keep the connection open until
    // the server stops.
    bool stall_after_body = false;
    // Read the request, then answer nothing at all until the server stops.
    bool stall_before_head = false;
    // Read the request, wait this long, then answer.
    std::chrono::milliseconds delay_before_head{0};

    static Reply ok(std::string body, std::string content_type = "application/octet-stream");
    static Reply with_status(unsigned status, std::string body = {});
    static Reply redirect(unsigned status, std::string location);
};

struct LoggedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;

    // The value of the header `name` (lower case), or nothing.
    std::optional<std::string> header(std::string_view name) const;
};

class HttpsFileServer {
  public:
    // Starts the server on 127.0.0.1 with a fresh certificate, written as `ca.pem` into `folder`
    // for the client under test to trust. Throws when it cannot start.
    explicit HttpsFileServer(const std::filesystem::path& folder);
    ~HttpsFileServer();
    HttpsFileServer(const HttpsFileServer&) = delete;
    HttpsFileServer& operator=(const HttpsFileServer&) = delete;

    // "https://127.0.0.1:<port>", without a trailing "/".
    std::string base_url() const;
    std::uint16_t port() const;
    const std::filesystem::path& ca_file() const;

    // Answers requests for `target` (path and query, as sent) with `reply` from now on. Targets
    // without a reply get 404.
    void serve(const std::string& target, Reply reply);

    std::vector<LoggedRequest> requests() const;
    // How many requests asked for `target`.
    std::size_t count(std::string_view target) const;
    // TCP connections accepted so far.
    std::size_t connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorlane::doubles
