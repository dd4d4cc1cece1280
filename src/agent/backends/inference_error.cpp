/*
 * Builds the sentence a user reads for a failed model request by choosing the fixed text of the
 * error's kind and formatting the detail into it.
 */
#include "agent/backends/backend_texts.hpp"
#include "agent/backends/model_backend.hpp"

#include <fmt/format.h>

namespace vorlane::agent::backends {

std::string inference_error_text(const InferenceError& error) {
    using Kind = InferenceError::Kind;
    switch (error.kind) {
        case Kind::KeyRejected:
            return fmt::format(texts::kKeyRejected, error.detail);
        case Kind::RateLimited:
            return fmt::format(texts::kRateLimited, error.detail);
        case Kind::Unavailable:
            return fmt::format(texts::kUnavailable, error.detail);
        case Kind::Rejected:
            return fmt::format(texts::kRejected, error.detail);
        // Leaves the switch for the final return, which also gives a sentence for a value outside
        // the enumeration, so every path returns text.
        case Kind::Unreachable:
            break;
        case Kind::UnreadableReply:
            return fmt::format(texts::kUnreadableReply, error.detail);
    }
    return fmt::format(texts::kUnreachable, error.detail);
}

}  // namespace vorlane::agent::backends
