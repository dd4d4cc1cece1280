/*
 * Opens addresses and reveals files through GIO, turning each GError into a string result. An
 * address goes straight to the user's default handler. Revealing first asks the file manager over
 * the session bus to select the file and, if that fails, opens the parent folder instead. The
 * calls are synchronous, so the calling thread waits for them.
 */
#include <gio/gio.h>

#include <memory>

#include "platform/desktop/linux_desktop.hpp"
#include "platform/platform_texts.hpp"

namespace vorlane::platform {
namespace {

// The file manager may be started on demand by D-Bus activation; this bounds the wait.
constexpr int kShowItemsTimeoutMs = 5000;

// Takes ownership of `error`: the text is copied before the error is freed, and the caller's
// pointer must not be used afterwards. A null error gives the fallback text.
std::string take_message(GError* error) {
    std::string text = error != nullptr ? error->message : texts::kUnknownError;
    g_clear_error(&error);
    return text;
}

Result<void, std::string> launch_default(const char* uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error))
        return fail(take_message(error));
    return {};
}

// Asks the freedesktop FileManager1 service to show `file_uri` selected in its folder.
Result<void, std::string> show_items(const char* file_uri) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr)
        return fail(take_message(error));
    // The "^as" format reads a plain C array of strings, which needs the closing null to mark its
    // end.
    const char* uris[] = {file_uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &error);
    // Drops only this function's reference; the session connection is shared.
    g_object_unref(bus);
    if (reply == nullptr)
        return fail(take_message(error));
    g_variant_unref(reply);
    return {};
}

class GioLinkOpener final : public LinkOpener {
  public:
    Result<void, std::string> open_address(const std::string& address) override {
        return launch_default(address.c_str());
    }

    Result<void, std::string> reveal_file(const std::string& path) override {
        GFile* file = g_file_new_for_path(path.c_str());
        char* file_uri = g_file_get_uri(file);
        GFile* folder = g_file_get_parent(file);
        // The root folder "/" has no parent, so `folder` and its URI can be null.
        char* folder_uri = folder != nullptr ? g_file_get_uri(folder) : nullptr;
        Result<void, std::string> outcome = show_items(file_uri);
        // The second outcome replaces the first, error included. Without a parent folder the bus
        // error stays.
        if (!outcome && folder_uri != nullptr)
            outcome = launch_default(folder_uri);
        g_free(folder_uri);
        g_free(file_uri);
        if (folder != nullptr)
            g_object_unref(folder);
        g_object_unref(file);
        return outcome;
    }
};

}  // namespace

std::unique_ptr<LinkOpener> make_gio_link_opener() {
    return std::make_unique<GioLinkOpener>();
}

}  // namespace vorlane::platform
