/*
 * Puts a placeholder where a provider's key appears in what a backend returns. The wrapping
 * backend forwards each request unchanged, waits for the outcome, and then redacts either the
 * error's detail or the reply with the key it holds. One length test decides for strings and JSON
 * values alike whether anything is replaced.
 */
#include "agent/backends/key_redaction.hpp"

#include "agent/backends/backend_texts.hpp"
#include "core/text.hpp"

namespace vorlane::agent::backends {

namespace {

// The minimum also keeps the loop in redact_key finite: an empty key would match at every
// position, and each replacement would lengthen the text.
bool redacts(const std::optional<std::string>& key) {
    return key && core::count_chars(*key) >= kMinRedactedKeyChars;
}

class KeyRedactingBackend final : public ModelBackend {
  public:
    KeyRedactingBackend(std::shared_ptr<ModelBackend> inner, std::optional<std::string> key)
        : inner_(std::move(inner)), key_(std::move(key)) {}

    boost::asio::awaitable<Result<ModelReply, InferenceError>> send(
        BackendRequest request) override {
        auto sending = inner_->send(request);
        auto reply = co_await std::move(sending);
        if (!reply) {
            auto error = std::move(reply).error();
            error.detail = redact_key(std::move(error.detail), key_);
            co_return fail(std::move(error));
        }
        co_return redact_reply(std::move(reply).value(), key_);
    }

  private:
    std::shared_ptr<ModelBackend> inner_;
    std::optional<std::string> key_;
};

}  // namespace

std::string redact_key(std::string text, const std::optional<std::string>& key) {
    if (!redacts(key))
        return text;
    // The search resumes behind the inserted placeholder, so its own characters are not matched
    // again. With the key "abcdefgh", "x abcdefgh y" is changed at 2 and searched on from 7.
    for (std::size_t at = text.find(*key); at != std::string::npos;
         at = text.find(*key, at + texts::kKeyPlaceholder.size()))
        text.replace(at, key->size(), texts::kKeyPlaceholder);
    return text;
}

void redact_key_in(nlohmann::json& value, const std::optional<std::string>& key) {
    if (!redacts(key))
        return;
    if (value.is_string()) {
        value = redact_key(value.get<std::string>(), key);
    } else if (value.is_array()) {
        for (auto& item : value)
            redact_key_in(item, key);
    } else if (value.is_object()) {
        // Member names cannot be changed in place, so the object is rebuilt, with each value
        // redacted before it is moved under its new name.
        nlohmann::json members = nlohmann::json::object();
        for (auto& [name, member] : value.items()) {
            redact_key_in(member, key);
            members[redact_key(name, key)] = std::move(member);
        }
        value = std::move(members);
    }
}

ModelReply redact_reply(ModelReply reply, const std::optional<std::string>& key) {
    reply.text = redact_key(std::move(reply.text), key);
    for (auto& call : reply.tool_calls)
        redact_key_in(call.arguments, key);
    if (reply.stop.detail)
        reply.stop.detail = redact_key(std::move(*reply.stop.detail), key);
    return reply;
}

std::shared_ptr<ModelBackend> redacting_key(std::shared_ptr<ModelBackend> backend,
                                            std::optional<std::string> key) {
    return std::make_shared<KeyRedactingBackend>(std::move(backend), std::move(key));
}

}  // namespace vorlane::agent::backends
