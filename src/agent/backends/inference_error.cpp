#include "agent/backends/backend_texts.hpp"
#include "agent/backends/model_backend.hpp"

#include <fmt/format.h>

namespace vorlane::agent::backends {

namespace {

std::string_view sentence(InferenceError::Kind kind) {
    switch (kind) {
        case InferenceError::Kind::KeyRejected:
            return texts::kKeyRejected;
        case InferenceError::Kind::RateLimited:
            return texts::kRateLimited;
        case InferenceError::Kind::Unavailable:
            return texts::kUnavailable;
        case InferenceError::Kind::Rejected:
            return texts::kRejected;
        case InferenceError::Kind::Unreachable:
            return texts::kUnreachable;
        case InferenceError::Kind::UnreadableReply:
            return texts::kUnreadableReply;
    }
    return texts::kUnreachable;
}

}  // namespace

std::string inference_error_text(const InferenceError& error) {
    return fmt::format(fmt::runtime(sentence(error.kind)), error.detail);
}

}  // namespace vorlane::agent::backends
