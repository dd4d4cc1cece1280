#pragma once

#include <functional>
#include <memory>

#include "platform/desktop/desktop_services.hpp"

typedef struct _GtkWindow GtkWindow;

namespace vorlane::platform {

// GtkFileChooserNative (the portal's dialog where one runs). `owner` gives the window the dialog
// belongs to at the moment it opens, or null.
std::unique_ptr<SaveDialog> make_gtk_save_dialog(std::function<GtkWindow*()> owner);

// GIO's default handlers for addresses; the freedesktop file manager's ShowItems over D-Bus for
// revealing a file, with opening its folder as the fallback.
std::unique_ptr<LinkOpener> make_gio_link_opener();

// The GTK clipboard of the default display. Main loop only.
std::unique_ptr<Clipboard> make_gtk_clipboard();

}  // namespace vorlane::platform
