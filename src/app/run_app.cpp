#include "app/run_app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <sys/prctl.h>

#include <fmt/format.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "app/app_texts.hpp"
#include "app/context_thread.hpp"
#include "app/runtime_check.hpp"
#include "app/setup_app.hpp"
#include "async/runtime.hpp"
#include "base/guarded.hpp"
#include "core/json_write.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/wire/engine_json.hpp"
#include "ipc/wire/event_names.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/linux_desktop.hpp"
#include "shell/webview_shell.hpp"

namespace vorlane::app {
namespace {

// Worker threads for tasks and for blocking work (file writes, the page's event lanes).
constexpr unsigned kTaskThreads = 4;
constexpr unsigned kBlockingThreads = 8;
// Blocks at least this large are mapped from the system on their own and given back when freed.
constexpr int kOwnMappingBytes = 128 * 1024;

bool wants_automation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0)
            return true;
    return false;
}

// SIGTERM and SIGINT close the window, so the engine is stopped as at any other exit.
gboolean close_on_signal(gpointer window) {
    gtk_window_close(GTK_WINDOW(window));
    return G_SOURCE_CONTINUE;
}

int failed_to_start(const std::string& text) {
    std::fprintf(stderr, "%s\n", fmt::format(texts::kFailedToStart, text).c_str());
    return 1;
}

}  // namespace

int run_app(int argc, char** argv) {
    // This process holds API keys: a crash must leave no core file with them in it, and other
    // processes of the same user must not read its memory. Programs it starts are dumpable again.
    ::prctl(PR_SET_DUMPABLE, 0);
    // A peer that closes a pipe or socket must not end the program.
    platform::ignore_sigpipe();
    // Result text on its way to the page passes through large buffers on many threads. Left to
    // itself, glibc raises this bound after the first such buffer is freed and serves the next
    // ones from per-thread heaps that never shrink: tens of MiB kept after the first large result.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    const bool automation = wants_automation(argc, argv);
    // GTK names the window after the program (X11 WM_CLASS, the Wayland app id). The desktop
    // entry has that name, so launchers and switchers show the window under it, with its icon.
    g_set_prgname(VORLANE_APP_ID);

    if (!window_runtime_available(&argc, &argv)) {
        report_missing_runtime(gdk_display_get_default() != nullptr);
        return 1;
    }
    // GTK's start gives the window class a capital first letter; the entry's name has none.
    gdk_set_program_class(VORLANE_APP_ID);

    async::Runtime runtime(kTaskThreads, kBlockingThreads);
    // Empty until setup has handed the state over.
    auto managed = std::make_shared<base::Guarded<std::shared_ptr<AppState>>>();
    GtkWindow* owner = nullptr;

    ipc::CommandHost host;
    host.spawn = [executor = runtime.executor()](ipc::Task<void> task) {
        async::spawn_detached(executor, std::move(task));
    };
    host.blocking = runtime.blocking_executor();
    host.state = [managed]() -> std::shared_ptr<ipc::AppServices> {
        auto state = managed->get();
        return state ? state->commands : nullptr;
    };
    host.save_dialog = platform::make_gtk_save_dialog([&owner] { return owner; });
    host.opener = platform::make_gio_link_opener();
    host.clipboard = platform::make_gtk_clipboard();

    auto context = build_context_on_thread(&shell::generate_context);
    if (!context) {
        std::fprintf(stderr, "%s\n", context_failure_line(context.error()).c_str());
        return 101;
    }
    host.help_links = context->config.help_links;
    const std::string identifier = context->config.identifier;
    ipc::Dispatcher dispatcher(std::move(host));

    auto shell = shell::WebviewShell::create(std::move(context.value()), dispatcher,
                                             shell::ShellOptions{automation});
    if (!shell)
        return failed_to_start(shell.error());
    shell::WebviewShell& window = **shell;
    owner = window.window();

    SetupInputs inputs;
    inputs.identifier = identifier;
    inputs.executor = runtime.executor();
    inputs.blocking = runtime.blocking_executor();
    inputs.publish_status = [&window](const engine::EngineStatus& status) {
        window.emit(ipc::wire::kEngineStatusEvent,
                    core::to_compact_json(ipc::wire::engine_status_json(status)));
    };
    auto state = setup_app(inputs);
    if (!state)
        return failed_to_start(state.error());
    managed->set(*state);

    g_unix_signal_add(SIGTERM, close_on_signal, owner);
    g_unix_signal_add(SIGINT, close_on_signal, owner);
    window.show();
    gtk_main();

    // The window has closed: the exit event. Stop the engine before the process ends.
    handle_exit(managed->get(), runtime.executor());
    // No task may outlive the window it reports to.
    runtime.shutdown();
    return 0;
}

}  // namespace vorlane::app
