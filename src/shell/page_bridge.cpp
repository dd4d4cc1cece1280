/*
 * Carries out what the page asks for and sends the answers back through the outbox. A message is
 * parsed, then goes to the command handler, is answered directly from the context, or closes the
 * window. Command calls may finish later, so they take along reply and channel objects that share
 * ownership of the outbox and remember the page that called.
 */
#include "shell/page_bridge.hpp"

#include <fmt/format.h>

#include "shell/bridge_messages.hpp"
#include "shell/shell_texts.hpp"

namespace vorlane::shell {
namespace {

// Turns plain text into a quoted, escaped JSON string, the form the reply builders expect for a
// value or an error.
std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The reply to one call, addressed to the page that made it.
class OutboxReply final : public ipc::Reply {
  public:
    // The shared pointer keeps the outbox alive until the command has answered, even if the bridge
    // is gone by then.
    OutboxReply(std::shared_ptr<PageOutbox> outbox, MessageId id, PageOutbox::PageId page)
        : outbox_(std::move(outbox)), id_(std::move(id)), page_(page) {}
    void resolve(std::string json_text) override {
        outbox_->push(reply_ok_message(id_, json_text), page_);
    }
    void reject(std::string json_text) override {
        outbox_->push(reply_error_message(id_, json_text), page_);
    }

  private:
    std::shared_ptr<PageOutbox> outbox_;
    MessageId id_;
    PageOutbox::PageId page_;
};

// The channels of one call, addressed to the page that made it; a producer that can wait asks the
// outbox for room.
class OutboxChannels final : public ipc::ChannelSender {
  public:
    OutboxChannels(std::shared_ptr<PageOutbox> outbox, PageOutbox::PageId page)
        : outbox_(std::move(outbox)), page_(page) {}
    // Channel messages can be frequent and large, so the text is written into a recycled buffer
    // when the outbox has one. Sending does not check for room; a producer that wants to hold back
    // uses has_room and when_room.
    void send(std::uint32_t id, std::string_view json_text) override {
        std::string message = outbox_->spare_text();
        write_channel_message(message, id, json_text);
        outbox_->push(std::move(message), page_);
    }
    bool has_room() const override { return outbox_->has_room(); }
    void when_room(std::function<void()> wake) override { outbox_->when_room(std::move(wake)); }

  private:
    std::shared_ptr<PageOutbox> outbox_;
    PageOutbox::PageId page_;
};

}  // namespace

PageBridge::PageBridge(ipc::InvokeHandler& handler, std::shared_ptr<PageOutbox> outbox,
                       const AppContext& context, std::function<void()> close_window)
    : handler_(handler),
      outbox_(std::move(outbox)),
      context_(context),
      close_window_(std::move(close_window)) {}

void PageBridge::receive(std::string_view text) {
    // Every answer goes to the page that asked, and is dropped once that page is replaced.
    const PageOutbox::PageId page = outbox_->current_page();
    auto parsed = parse_page_message(text);
    if (!parsed) {
        // The page can only match an answer by its id, so a bad message without one ends here.
        if (parsed.error().id)
            outbox_->push(
                reply_error_message(*parsed.error().id, json_string(parsed.error().reason)), page);
        return;
    }
    // The label comes from the configuration and not from the message, so the page has no say in
    // which window's grants apply.
    const std::string& label = context_.config.window.label;
    std::visit(
        [&](auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, InvokeMessage>) {
                // The command and the id are passed without a move because the branch for a failed
                // invoke still reads both; the arguments are not needed again.
                ipc::Invocation invocation{message.command, std::move(message.args),
                                           std::make_shared<OutboxReply>(outbox_, message.id, page),
                                           std::make_shared<OutboxChannels>(outbox_, page)};
                // False means that no command has this name. The reply object went away with the
                // invocation, so the refusal is pushed from here.
                if (!handler_.invoke(std::move(invocation)))
                    outbox_->push(reply_error_message(
                                      message.id, json_string(fmt::format(texts::kCommandNotFound,
                                                                          message.command))),
                                  page);
            } else if constexpr (std::is_same_v<T, AppVersionMessage>) {
                if (context_.permissions.allows(label, "appVersion"))
                    outbox_->push(
                        reply_ok_message(message.id, json_string(context_.config.version)), page);
                else
                    outbox_->push(
                        reply_error_message(message.id, json_string(texts::kAppVersionNotAllowed)),
                        page);
            } else {
                // A refused close is silent, since this message has no id to answer.
                if (context_.permissions.allows(label, "closeWindow"))
                    close_window_();
            }
        },
        parsed.value());
}

}  // namespace vorlane::shell
