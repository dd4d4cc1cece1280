#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlane::ipc {

// The one answer to one command call. Exactly one of the two is called, once, from any thread.
class Reply {
  public:
    virtual ~Reply() = default;
    // Success: `json_text` is the command's result as compact JSON.
    virtual void resolve(std::string json_text) = 0;
    // Failure: `json_text` is a {kind,message} object or a JSON string of the shell's own texts.
    virtual void reject(std::string json_text) = 0;
};

// Sends per-call channel messages to the page that made the call, in send order. Thread-safe.
class ChannelSender {
  public:
    virtual ~ChannelSender() = default;
    // Queues `json_text` for channel `id`; delivery failures are dropped. The text is copied, so
    // a caller may write each message into one buffer it keeps.
    virtual void send(std::uint32_t id, std::string_view json_text) = 0;
    // True while the page keeps up: the text queued for it is within its bound. A page that is
    // gone always has room, as its messages are dropped. A sender without a bound always has.
    virtual bool has_room() const { return true; }
    // Calls `wake` once, from any thread, when has_room() holds: at once when it holds now.
    virtual void when_room(std::function<void()> wake) { wake(); }
};

// One call of a command by the page.
struct Invocation {
    std::string command;           // as sent by the page, unchanged
    nlohmann::json payload;        // the named arguments; not an object when the page sent none
    std::shared_ptr<Reply> reply;  // never null
    std::shared_ptr<ChannelSender> channels;  // never null
};

// Receives every command call of the page.
class InvokeHandler {
  public:
    virtual ~InvokeHandler() = default;
    // False only when the command name is not one of the program's; the caller then rejects it.
    virtual bool invoke(Invocation invocation) = 0;
};

}  // namespace vorlane::ipc
