#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "ipc/invocation.hpp"
#include "shell/app_context.hpp"
#include "shell/page_outbox.hpp"

namespace vorlane::shell {

// The page's side of the bridge: reads each message the page posts, hands command calls to the
// command handler and answers through the outbox. Every message whose id can be read gets exactly
// one reply, whatever it holds; one without a readable id cannot be answered and is dropped.
// Main loop only; replies may come from any thread.
class PageBridge {
  public:
    // `context` must outlive the bridge. `close_window` is called for a granted close request.
    PageBridge(ipc::InvokeHandler& handler, std::shared_ptr<PageOutbox> outbox,
               const AppContext& context, std::function<void()> close_window);

    // One message as the page posted it.
    void receive(std::string_view text);

  private:
    ipc::InvokeHandler& handler_;
    std::shared_ptr<PageOutbox> outbox_;
    const AppContext& context_;
    std::function<void()> close_window_;
};

}  // namespace vorlane::shell
