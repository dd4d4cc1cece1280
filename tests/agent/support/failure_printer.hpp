#pragma once

// How a test failure shows a JSON-RPC failure: its kind, our words and the peer's error.

#include <ostream>

#include "agent/jsonrpc/failure.hpp"
#include "agent/jsonrpc/message_lines.hpp"

namespace vorlane::agent::jsonrpc {

inline void PrintTo(const Failure& failure, std::ostream* out) {
    *out << "Failure{kind " << static_cast<int>(failure.kind) << ", \"" << failure.detail << "\"";
    if (failure.remote)
        *out << ", " << error_summary(*failure.remote);
    *out << "}";
}

}  // namespace vorlane::agent::jsonrpc
