#pragma once

#include <optional>
#include <string>

namespace vorlane::query {

// One server notice, as the interface shows it.
struct Notice {
    std::string severity;  // the severity field exactly as the server sent it
    std::string code;      // SQLSTATE; empty when the notice came from the client library itself
    std::string message;
    std::optional<std::string> detail;

    friend bool operator==(const Notice&, const Notice&) = default;
};

// The failure of one statement or of opening its connection. What the server reported (severity,
// code) stays apart from our own descriptions, which carry neither.
struct StatementError {
    std::optional<std::string> severity;
    std::optional<std::string> code;
    std::string message;
    // The connection can no longer be used and must be replaced.
    bool connection_lost = false;

    friend bool operator==(const StatementError&, const StatementError&) = default;
};

}  // namespace vorlane::query
