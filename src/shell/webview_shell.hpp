#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "ipc/invocation.hpp"
#include "shell/app_context.hpp"

typedef struct _GtkWindow GtkWindow;

namespace vorlane::shell {

struct ShellOptions {
    // Let WebKitWebDriver drive the window (the program was started with --automation).
    bool automation = false;
    // How long a closing window waits for the page's unload handlers before it goes anyway.
    std::chrono::milliseconds close_grace{3000};
};

// The one main window: a GTK window holding a WebKit view that shows the embedded interface from
// the application's own scheme, hands the page's calls to the command handler and passes
// replies, channel messages and events back through one ordered queue. Main loop only, except
// `emit`.
class WebviewShell {
  public:
    // Builds the window and its view (not yet shown, page not loaded). GTK must be initialised.
    // Fails with a description when the view cannot be set up.
    static Result<std::unique_ptr<WebviewShell>, std::string> create(AppContext context,
                                                                     ipc::InvokeHandler& handler,
                                                                     ShellOptions options);
    ~WebviewShell();
    WebviewShell(const WebviewShell&) = delete;
    WebviewShell& operator=(const WebviewShell&) = delete;

    // Shows the window and starts loading the entry page.
    void show();

    // Sends the broadcast event `event` with its payload (compact JSON) to the page. Any thread.
    void emit(std::string_view event, std::string payload_json);

    // The native window, for dialogs that belong to it.
    GtkWindow* window() const;

    struct Impl;

  private:
    explicit WebviewShell(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorlane::shell
