// A model service's reply as the three backends read it: the body decoded by its charset and
// byte-order mark, read as JSON, then as the provider's reply or error. The input is the body, with
// bytes at its end that choose the API, the status and the Content-Type.
//
// Invariants: decoded text is valid UTF-8; a reply either reads or fails with one of the reader's
// own errors (a success that cannot be read is UnreadableReply; any other status is the error its
// status stands for, quoting "HTTP {status}: "); no error, and nothing of a reply the turn keeps,
// repeats the API key.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>

#include "agent/backends/anthropic/anthropic_wire.hpp"
#include "agent/backends/body_text.hpp"
#include "agent/backends/exchange_reply.hpp"
#include "agent/backends/gemini/gemini_wire.hpp"
#include "agent/backends/key_redaction.hpp"
#include "agent/backends/openai/openai_wire.hpp"
#include "core/text.hpp"
#include "support/fuzz_support.hpp"

namespace {

using namespace vorlane::agent::backends;
using vorlane::core::is_valid_utf8;
using vorlane::fuzz::require;

constexpr std::string_view kApiKey = "fuzz-api-key-0123456789";

constexpr std::array<long, 10> kStatuses = {200, 201, 400, 401, 403, 404, 429, 500, 503, 302};
constexpr std::array<std::string_view, 10> kContentTypes = {
    "application/json",
    "application/json; charset=utf-8",
    "application/json; charset=UTF-16",
    "application/json;charset=\"utf-16le\"",
    "text/plain; charset=ISO-8859-1",
    "text/html; charset=windows-1252",
    "application/json; charset=shift_jis",
    "application/json; charset=ISO-2022-JP",
    "",
    "application/json; charset=no-such-charset",
};

struct Api {
    ErrorReader error_reader;
    vorlane::Result<ModelReply, InferenceError> (*read_reply)(const nlohmann::json&);
    bool names_the_key;  // a rejection that names the API key counts as the key's
};

const std::array<Api, 3>& apis() {
    static const std::array<Api, 3> all = {
        Api{anthropic_error_message, read_anthropic_reply, false},
        Api{gemini_error_message, read_gemini_reply, true},
        Api{openai_error_message, read_openai_reply, false},
    };
    return all;
}

bool holds_key(const std::string& text) {
    return text.find(kApiKey) != std::string::npos;
}

// Whether a string or member name within `value` holds the key. The values are what is kept and
// shown; their JSON form is not searched, since an escape can spell a key that no value holds (a
// form feed before "uzz-api-key-…" is written `\fuzz-api-key-…`).
bool holds_key_in(const nlohmann::json& value) {
    if (value.is_string())
        return holds_key(value.get<std::string>());
    if (value.is_array()) {
        for (const auto& item : value)
            if (holds_key_in(item))
                return true;
        return false;
    }
    if (value.is_object()) {
        for (const auto& [name, member] : value.items())
            if (holds_key(name) || holds_key_in(member))
                return true;
    }
    return false;
}

void check_error(const InferenceError& error) {
    require(!error.detail.empty(), "an error has a detail");
    require(is_valid_utf8(error.detail), "an error's detail is valid UTF-8");
    require(!holds_key(error.detail), "no error repeats the API key");
    require(is_valid_utf8(inference_error_text(error)), "an error's sentence is valid UTF-8");
}

// The reply as the turn keeps it: with the key redacted, the provider's own copy aside.
void check_reply(ModelReply reply) {
    require(is_valid_utf8(reply.text), "a reply's text is valid UTF-8");
    for (const auto& call : reply.tool_calls) {
        require(!call.id.empty(), "a tool call has an id");
        require(call.arguments.is_object(), "a tool call's arguments are an object");
    }
    if (reply.raw)
        (void)reply.raw->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    const auto kept = redact_reply(std::move(reply), std::string(kApiKey));
    require(!holds_key(kept.text) && !(kept.stop.detail && holds_key(*kept.stop.detail)),
            "a reply's text repeats no API key");
    for (const auto& call : kept.tool_calls)
        require(!holds_key_in(call.arguments), "a tool call's arguments repeat no API key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Api& api = apis()[input.ConsumeIntegralInRange<std::size_t>(0, apis().size() - 1)];
    const long status = kStatuses[input.ConsumeIntegralInRange<std::size_t>(0, 9)];
    const auto content_type = kContentTypes[input.ConsumeIntegralInRange<std::size_t>(0, 9)];
    const std::string body = input.ConsumeRemainingBytesAsString();

    require(is_valid_utf8(decode_body_text(body, content_type)), "decoded text is valid UTF-8");
    auto exchanged =
        read_exchange_reply(status, content_type, body, api.error_reader, std::string(kApiKey));
    const bool success = status >= 200 && status <= 299;
    if (!exchanged) {
        const auto& error = exchanged.error();
        check_error(error);
        if (success) {
            require(error.kind == InferenceError::Kind::UnreadableReply,
                    "a success that is not JSON is an unreadable reply");
        } else {
            require(error.kind == status_error_kind(status), "an error's kind is its status's");
            require(error.detail.starts_with("HTTP " + std::to_string(status) + ": "),
                    "an error quotes its status");
            if (api.names_the_key)
                check_error(gemini_exchange_error(error));
        }
        return 0;
    }
    require(success, "only a success reads as a reply");
    auto reply = api.read_reply(*exchanged);
    if (reply) {
        check_reply(std::move(*reply));
    } else {
        check_error(reply.error());
        require(reply.error().kind == InferenceError::Kind::UnreadableReply,
                "a reply that cannot be read is an unreadable reply");
    }
    return 0;
}
