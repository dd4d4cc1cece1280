#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "ipc/app_services.hpp"
#include "platform/desktop/desktop_services.hpp"

namespace vorlane::ipc {

// What the desktop shell lends the commands: where tasks run, the managed application state and
// the desktop actions.
struct CommandHost {
    // Starts `task` detached on the shared runtime.
    std::function<void(Task<void> task)> spawn;
    // The runtime's pool for blocking work (file writes).
    boost::asio::any_io_executor blocking;
    // The managed application state; null until start-up has handed it over.
    std::function<std::shared_ptr<AppServices>()> state;
    std::shared_ptr<platform::SaveDialog> save_dialog;
    std::shared_ptr<platform::LinkOpener> opener;
    std::shared_ptr<platform::Clipboard> clipboard;
    // HelpLink text -> address, from the application's configuration.
    std::map<std::string, std::string> help_links;
};

}  // namespace vorlane::ipc
