/*
 * Asks the user where to save a file through GTK's native chooser and reports the result to a
 * callback. Each request is posted to the main loop, which builds the dialog and shows it without
 * waiting; the response signal later turns the chooser's state into a SaveAnswer. One heap object
 * carries the dialog and the callback between those two moments.
 */
#include <gtk/gtk.h>

#include <memory>

#include "platform/desktop/linux_desktop.hpp"
#include "platform/desktop/main_loop.hpp"
#include "platform/platform_texts.hpp"

namespace vorlane::platform {
namespace {

// Lives from show to response; owns the native dialog and the answer callback.
struct PendingSave {
    GtkFileChooserNative* dialog = nullptr;
    std::function<void(SaveAnswer)> answer;
    ~PendingSave() {
        if (dialog != nullptr)
            g_object_unref(dialog);
    }
};

SaveAnswer answer_from(GtkFileChooser* chooser, gint response) {
    if (response != GTK_RESPONSE_ACCEPT)
        return SaveCancelled{};
    GFile* file = gtk_file_chooser_get_file(chooser);
    if (file == nullptr)
        return SaveCancelled{};
    // Null for a location that has no local path, such as a purely remote one; that is reported
    // apart from cancelling.
    char* path = g_file_get_path(file);
    g_object_unref(file);
    if (path == nullptr)
        return SaveNotAPath{texts::kNotAPath};
    SavePath chosen{path};
    g_free(path);
    return chosen;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes back the ownership released in ask, so the dialog and the callback are freed on
    // return, after the answer has been delivered.
    std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
    pending->answer(answer_from(GTK_FILE_CHOOSER(dialog), response));
}

class GtkSaveDialog final : public SaveDialog {
  public:
    explicit GtkSaveDialog(std::function<GtkWindow*()> owner) : owner_(std::move(owner)) {}

    void ask(SaveDialogRequest request, std::function<void(SaveAnswer)> answer) override {
        // GTK calls belong on the main loop's thread, so everything moves into the posted work and
        // ask returns without waiting for the dialog.
        post_to_main_loop([owner = owner_, request = std::move(request),
                           answer = std::move(answer)]() mutable {
            auto pending = std::make_unique<PendingSave>();
            pending->answer = std::move(answer);
            pending->dialog = gtk_file_chooser_native_new(
                nullptr, owner ? owner() : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
            auto* chooser = GTK_FILE_CHOOSER(pending->dialog);
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            gtk_file_chooser_set_current_name(chooser, request.proposed_name.c_str());
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, request.filter.label.c_str());
            gtk_file_filter_add_pattern(filter, ("*." + request.filter.extension).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
            GtkNativeDialog* native = GTK_NATIVE_DIALOG(pending->dialog);
            // From here the signal handler owns the pending object; native was read before the
            // release because pending is null afterwards.
            g_signal_connect(native, "response", G_CALLBACK(on_response), pending.release());
            gtk_native_dialog_show(native);
        });
    }

  private:
    std::function<GtkWindow*()> owner_;
};

}  // namespace

std::unique_ptr<SaveDialog> make_gtk_save_dialog(std::function<GtkWindow*()> owner) {
    return std::make_unique<GtkSaveDialog>(std::move(owner));
}

}  // namespace vorlane::platform
