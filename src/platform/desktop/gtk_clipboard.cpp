#include <gtk/gtk.h>

#include "platform/desktop/linux_desktop.hpp"
#include "platform/platform_texts.hpp"

namespace vorlane::platform {
namespace {

class GtkTextClipboard final : public Clipboard {
  public:
    Result<void, std::string> write_text(const std::string& text) override {
        GdkDisplay* display = gdk_display_get_default();
        GtkClipboard* clipboard =
            display != nullptr ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD)
                               : nullptr;
        if (clipboard == nullptr)
            return fail(std::string(texts::kNoClipboard));
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        // Hand the text to a clipboard manager, where one runs, so it outlives the program.
        gtk_clipboard_store(clipboard);
        return {};
    }
};

}  // namespace

std::unique_ptr<Clipboard> make_gtk_clipboard() {
    return std::make_unique<GtkTextClipboard>();
}

}  // namespace vorlane::platform
