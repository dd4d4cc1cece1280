#include "shell/page_bridge.hpp"

#include <fmt/format.h>

#include "shell/bridge_messages.hpp"
#include "shell/shell_texts.hpp"

namespace vorlane::shell {
namespace {

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class OutboxReply final : public ipc::Reply {
  public:
    OutboxReply(std::shared_ptr<PageOutbox> outbox, MessageId id)
        : outbox_(std::move(outbox)), id_(std::move(id)) {}
    void resolve(std::string json_text) override {
        outbox_->push(reply_ok_message(id_, json_text));
    }
    void reject(std::string json_text) override {
        outbox_->push(reply_error_message(id_, json_text));
    }

  private:
    std::shared_ptr<PageOutbox> outbox_;
    MessageId id_;
};

class OutboxChannels final : public ipc::ChannelSender {
  public:
    explicit OutboxChannels(std::shared_ptr<PageOutbox> outbox) : outbox_(std::move(outbox)) {}
    void send(std::uint32_t id, std::string json_text) override {
        outbox_->push(channel_message(id, json_text));
    }

  private:
    std::shared_ptr<PageOutbox> outbox_;
};

}  // namespace

PageBridge::PageBridge(ipc::InvokeHandler& handler, std::shared_ptr<PageOutbox> outbox,
                       const AppContext& context, std::function<void()> close_window)
    : handler_(handler),
      outbox_(std::move(outbox)),
      context_(context),
      close_window_(std::move(close_window)) {}

void PageBridge::receive(std::string_view text) {
    auto parsed = parse_page_message(text);
    if (!parsed) {
        if (parsed.error().id)
            outbox_->push(
                reply_error_message(*parsed.error().id, json_string(parsed.error().reason)));
        return;
    }
    const std::string& label = context_.config.window.label;
    std::visit(
        [&](auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, InvokeMessage>) {
                ipc::Invocation invocation{message.command, std::move(message.args),
                                           std::make_shared<OutboxReply>(outbox_, message.id),
                                           std::make_shared<OutboxChannels>(outbox_)};
                if (!handler_.invoke(std::move(invocation)))
                    outbox_->push(reply_error_message(
                        message.id,
                        json_string(fmt::format(texts::kCommandNotFound, message.command))));
            } else if constexpr (std::is_same_v<T, AppVersionMessage>) {
                if (context_.permissions.allows(label, "appVersion"))
                    outbox_->push(
                        reply_ok_message(message.id, json_string(context_.config.version)));
                else
                    outbox_->push(
                        reply_error_message(message.id, json_string(texts::kAppVersionNotAllowed)));
            } else {
                if (context_.permissions.allows(label, "closeWindow"))
                    close_window_();
            }
        },
        parsed.value());
}

}  // namespace vorlane::shell
