/*
 * Decides whether the window can run and tells the user when it can't. The check must come before
 * the report, because it initialises GTK, which the dialog needs.
 */
#include "app/runtime_check.hpp"

#include <fmt/format.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "app/app_texts.hpp"

namespace vorlane::app {
namespace {

// call_async_javascript_function, which the page bridge needs, arrived in 2.40.
constexpr unsigned kMinimumWebkitMinor = 40;

}  // namespace

std::string runtime_missing_help_line() {
    return fmt::format(texts::kRuntimeHelpLine, kRuntimeHelpAddress);
}

bool window_runtime_available(int* argc, char*** argv) {
    if (!gtk_init_check(argc, argv))
        return false;
    // These calls give the version of the library loaded at run time. With a minimum minor of 40,
    // 2.38 fails, 2.40 passes, and 3.0 passes whatever its minor.
    return webkit_get_major_version() > 2 ||
           (webkit_get_major_version() == 2 && webkit_get_minor_version() >= kMinimumWebkitMinor);
}

void report_missing_runtime(bool display_open) {
    if (display_open) {
        GtkWidget* dialog =
            gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_CLOSE,
                                   "%s", texts::kRuntimeMissingInstruction);
        gtk_window_set_title(GTK_WINDOW(dialog), texts::kWindowTitle);
        gchar* link = g_markup_printf_escaped(texts::kRuntimeHelpMarkup, kRuntimeHelpAddress,
                                              kRuntimeHelpAddress);
        // Passing the markup through "%s" keeps any percent sign in it from being read as a
        // format.
        gtk_message_dialog_format_secondary_markup(GTK_MESSAGE_DIALOG(dialog), "%s", link);
        g_free(link);
        // This runs a main loop of its own, so it works before gtk_main.
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        return;
    }
    std::fprintf(stderr, "%s\n%s\n", texts::kRuntimeMissingInstruction,
                 runtime_missing_help_line().c_str());
}

}  // namespace vorlane::app
