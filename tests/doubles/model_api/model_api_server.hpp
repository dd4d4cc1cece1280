#pragma once

// A stand-in for the three hosted model APIs: an HTTP or HTTPS server on a loopback port that
// answers each request with the next scripted reply, in the shape of the API the request was sent
// to, and records every request it receives.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::doubles {

struct ModelApiOptions {
    // Serve HTTPS with a certificate made at start, written as PEM to `ca_file` for the client
    // to trust.
    bool tls = false;
    std::optional<std::filesystem::path> ca_file;
    std::uint16_t port = 0;  // 0: any free port
    // Each request is appended here as one JSON line when it arrives.
    std::optional<std::filesystem::path> record_file;
};

struct RecordedRequest {
    std::string method;
    std::string target;
    std::string api;  // "openai", "anthropic", "gemini" or "unknown"
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    // "pending" while it is being answered, "answered" once the whole reply went out, "abandoned"
    // when the client left before that.
    std::string outcome = "pending";

    // The value of header `name` (lower case), or nothing.
    std::optional<std::string> header(std::string_view name) const;
    // The body as JSON, or null when it is not JSON.
    nlohmann::json json_body() const;
    // The request as a JSON record line: {"method", "target", "api", "headers", "body"}.
    nlohmann::json record() const;
};

class ModelApiServer {
  public:
    // Starts listening on 127.0.0.1; throws when it cannot.
    explicit ModelApiServer(ModelApiOptions options = {});
    ~ModelApiServer();
    ModelApiServer(const ModelApiServer&) = delete;
    ModelApiServer& operator=(const ModelApiServer&) = delete;

    // "http://127.0.0.1:<port>" or "https://...", without a trailing "/".
    std::string base_url() const;
    std::uint16_t port() const;

    // Appends replies to the script (see scenario.hpp for their form); throws
    // std::invalid_argument for a malformed one. A request that finds the script empty gets 500.
    void script(const nlohmann::json& replies);

    std::vector<RecordedRequest> requests() const;
    // TCP connections accepted so far.
    std::size_t connections() const;

    // Waits until `done` holds for the recorded requests; false when `limit` passes first.
    bool wait_for(const std::function<bool(const std::vector<RecordedRequest>&)>& done,
                  std::chrono::milliseconds limit) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorlane::doubles
