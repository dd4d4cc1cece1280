#include "shell/webview_shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "platform/desktop/main_loop.hpp"
#include "shell/asset_server.hpp"
#include "shell/bridge_messages.hpp"
#include "shell/page_bridge.hpp"
#include "shell/page_outbox.hpp"
#include "shell/render_mode.hpp"
#include "shell/shell_texts.hpp"
#include "shell/webview_folders.hpp"
#include "shell/window_icon.hpp"

namespace vorlane::shell {

namespace {

constexpr const char* kMessageHandler = "vorlane";

// The script that hands a batch of n messages to the page: each message is a string argument
// m0 .. m(n-1); only their count is written into the script, never their text.
std::string delivery_script(std::size_t count) {
    std::string names;
    for (std::size_t i = 0; i < count; ++i)
        names += (i == 0 ? "m" : ", m") + std::to_string(i);
    return "const target = window.__vorlaneNative;\n"
           "for (const text of [" +
           names +
           "]) {\n"
           "  try { target.receive(text); } catch (error) { console.error(error); }\n"
           "}\n";
}

// The built-in window icon decoded, or null when it cannot be read (the window then has the
// desktop's default icon; a missing icon never stops the start).
GdkPixbuf* load_window_icon() {
    const std::string_view png = builtin_window_icon_png();
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr)
        return nullptr;
    GdkPixbuf* icon = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        icon = gdk_pixbuf_loader_get_pixbuf(loader);
        if (icon != nullptr)
            g_object_ref(icon);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return icon;
}

}  // namespace

struct WebviewShell::Impl {
    AppContext context;
    ipc::InvokeHandler& handler;
    ShellOptions options;
    AssetServer assets;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* web_context = nullptr;
    std::shared_ptr<PageOutbox> outbox;
    std::unique_ptr<PageBridge> bridge;
    guint close_timer = 0;

    // Asks the page to close (its beforeunload handlers run), destroying the window when it
    // agrees or when the grace time runs out. Further requests while closing are ignored.
    void request_close();
    // Destroys the window and its view now (ends the main loop); idempotent.
    void destroy_window();

    Impl(AppContext ctx, ipc::InvokeHandler& h, ShellOptions opts)
        : context(std::move(ctx)), handler(h), options(opts), assets(context.content_policy) {}

    std::string origin_prefix() const { return context.config.origin() + "/"; }

    // True when the view shows a page of the application's own origin.
    bool showing_own_page() const {
        if (view == nullptr)
            return false;
        const char* uri = webkit_web_view_get_uri(view);
        return uri != nullptr && std::string_view(uri).starts_with(origin_prefix());
    }

    void deliver(std::vector<std::string> batch, std::function<void()> done);
    void serve(WebKitURISchemeRequest* request);
};

namespace {

struct DeliveryDone {
    std::function<void()> done;
};

// A message's text lent to a GVariant, given back to the outbox once the variant lets it go.
struct LentText {
    std::string text;
    std::weak_ptr<PageOutbox> outbox;
};

void give_back(gpointer data) {
    std::unique_ptr<LentText> lent(static_cast<LentText*>(data));
    if (auto outbox = lent->outbox.lock())
        outbox->recycle(std::move(lent->text));
}

// The message as a string variant over its own text, neither copied nor checked again: every
// message is JSON written by our encoders, which write valid UTF-8 and escape NUL, and the
// string's terminating NUL belongs to the variant's data.
GVariant* message_variant(std::string text, const std::shared_ptr<PageOutbox>& outbox) {
    auto* lent = new LentText{std::move(text), outbox};
    return g_variant_new_from_data(G_VARIANT_TYPE_STRING, lent->text.c_str(), lent->text.size() + 1,
                                   TRUE, give_back, lent);
}

void on_delivered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<DeliveryDone> delivery(static_cast<DeliveryDone*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            result, &error);
    if (value != nullptr)
        g_object_unref(value);
    g_clear_error(&error);  // a page that is not ready simply misses the batch
    delivery->done();
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* impl = static_cast<WebviewShell::Impl*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Only the application's own page may talk to the backend.
    if (!impl->showing_own_page() || !jsc_value_is_string(value))
        return;
    // As bytes, so a NUL inside the text cannot cut it short.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    impl->bridge->receive(std::string_view(text == nullptr ? "" : text, size));
    g_bytes_unref(bytes);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<WebviewShell::Impl*>(data)->serve(request);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto* impl = static_cast<WebviewShell::Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && std::string_view(uri).starts_with(impl->origin_prefix()))
        return FALSE;
    // The window never leaves the application's own pages; links open through open_link.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // The page uses no device, location, notification or storage-access permission.
    webkit_permission_request_deny(request);
    return TRUE;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<WebviewShell::Impl*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* impl = static_cast<WebviewShell::Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, impl->context.config.package_name.c_str());
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), impl);
}

// A new document replaced the page: what the old one was owed can no longer reach it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<WebviewShell::Impl*>(data)->outbox->page_replaced();
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<WebviewShell::Impl*>(data)->outbox->page_replaced();
}

void on_window_destroy(GtkWidget*, gpointer) {
    gtk_main_quit();
}

// The window's close button: the page gets to run its unload handlers first.
gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<WebviewShell::Impl*>(data)->request_close();
    return TRUE;
}

// The page agreed to close.
void on_view_close(WebKitWebView*, gpointer data) {
    static_cast<WebviewShell::Impl*>(data)->destroy_window();
}

gboolean on_close_grace_over(gpointer data) {
    auto* impl = static_cast<WebviewShell::Impl*>(data);
    impl->close_timer = 0;
    impl->destroy_window();
    return G_SOURCE_REMOVE;
}

}  // namespace

void WebviewShell::Impl::request_close() {
    if (window == nullptr || close_timer != 0)
        return;
    close_timer =
        g_timeout_add(static_cast<guint>(options.close_grace.count()), on_close_grace_over, this);
    webkit_web_view_try_close(view);
}

void WebviewShell::Impl::destroy_window() {
    if (window == nullptr)
        return;
    if (close_timer != 0) {
        g_source_remove(close_timer);
        close_timer = 0;
    }
    GtkWidget* closing = window;
    window = nullptr;
    view = nullptr;
    outbox->close();
    gtk_widget_destroy(closing);
}

void WebviewShell::Impl::deliver(std::vector<std::string> batch, std::function<void()> done) {
    if (view == nullptr) {  // the window has gone: nobody is left to read the batch
        done();
        return;
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    for (std::size_t i = 0; i < batch.size(); ++i)
        g_variant_builder_add(&arguments, "{sv}", ("m" + std::to_string(i)).c_str(),
                              message_variant(std::move(batch[i]), outbox));
    // The call does not take the floating reference of the arguments: left floating, every
    // batch's text would stay in memory for good. Ours is taken and given back after the call.
    GVariant* texts = g_variant_ref_sink(g_variant_builder_end(&arguments));
    const std::string script = delivery_script(batch.size());
    webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, texts, nullptr,
                                                   nullptr, nullptr, on_delivered,
                                                   new DeliveryDone{std::move(done)});
    g_variant_unref(texts);
}

void WebviewShell::Impl::serve(WebKitURISchemeRequest* request) {
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    const bool own_host = uri != nullptr && g_uri_get_host(uri) != nullptr &&
                          context.config.host == g_uri_get_host(uri);
    if (uri != nullptr)
        g_uri_unref(uri);
    std::optional<ServedAsset> served;
    if (own_host)
        served = assets.serve(webkit_uri_scheme_request_get_path(request));
    if (!served) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize size = served->body.size();
    GBytes* bytes = g_bytes_new(served->body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
    if (served->content_policy) {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    served->content_policy->c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

Result<std::unique_ptr<WebviewShell>, std::string> WebviewShell::create(AppContext context,
                                                                        ipc::InvokeHandler& handler,
                                                                        ShellOptions options) {
    auto impl = std::make_unique<Impl>(std::move(context), handler, options);
    const auto& config = impl->context.config;

    auto folders = webview_folders(config.identifier, &platform::process_environment);
    if (!folders)
        return fail(folders.error());
    // A folder that cannot be made here cannot be made by the view either: it then keeps no
    // storage, which is no reason to refuse the window.
    (void)prepare_webview_folders(*folders);
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                        "base-cache-directory", folders->cache.c_str(), nullptr);
    impl->web_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    if (impl->web_context == nullptr)
        return fail(std::string(texts::kNoWebContext));
    webkit_web_context_register_uri_scheme(impl->web_context, config.scheme.c_str(),
                                           on_scheme_request, impl.get(), nullptr);
    if (options.automation) {
        webkit_web_context_set_automation_allowed(impl->web_context, TRUE);
        g_signal_connect(impl->web_context, "automation-started", G_CALLBACK(on_automation_started),
                         impl.get());
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                     G_CALLBACK(on_script_message), impl.get());
    webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);

    impl->view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", impl->web_context, "user-content-manager", content,
        "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    if (draw_without_compositing(&platform::process_environment))
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(impl->view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(impl->view, "decide-policy", G_CALLBACK(on_decide_policy), impl.get());
    g_signal_connect(impl->view, "permission-request", G_CALLBACK(on_permission_request),
                     impl.get());
    g_signal_connect(impl->view, "load-changed", G_CALLBACK(on_load_changed), impl.get());
    g_signal_connect(impl->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     impl.get());

    impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(impl->window);
    gtk_window_set_title(window, config.window.title.c_str());
    if (GdkPixbuf* icon = load_window_icon()) {
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
    gtk_window_set_default_size(window, static_cast<gint>(config.window.width),
                                static_cast<gint>(config.window.height));
    GdkGeometry hints{};
    hints.min_width = static_cast<gint>(config.window.min_width);
    hints.min_height = static_cast<gint>(config.window.min_height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(impl->view));
    g_signal_connect(impl->window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
    g_signal_connect(impl->window, "delete-event", G_CALLBACK(on_window_delete), impl.get());
    g_signal_connect(impl->view, "close", G_CALLBACK(on_view_close), impl.get());

    Impl* raw = impl.get();
    impl->outbox = PageOutbox::create(
        [](std::function<void()> work) { platform::post_to_main_loop(std::move(work)); },
        [raw](std::vector<std::string> batch, std::function<void()> done) {
            raw->deliver(std::move(batch), std::move(done));
        });
    impl->bridge = std::make_unique<PageBridge>(impl->handler, impl->outbox, impl->context,
                                                [raw] { raw->request_close(); });
    return std::unique_ptr<WebviewShell>(new WebviewShell(std::move(impl)));
}

WebviewShell::WebviewShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebviewShell::~WebviewShell() {
    if (impl_->close_timer != 0)
        g_source_remove(impl_->close_timer);
    if (impl_->web_context != nullptr)
        g_object_unref(impl_->web_context);
}

void WebviewShell::show() {
    const auto& config = impl_->context.config;
    webkit_web_view_load_uri(impl_->view, (config.origin() + "/" + config.window.page).c_str());
    gtk_widget_show_all(impl_->window);
    gtk_window_present(GTK_WINDOW(impl_->window));
}

void WebviewShell::emit(std::string_view event, std::string payload_json) {
    impl_->outbox->push(event_message(event, payload_json));
}

GtkWindow* WebviewShell::window() const {
    return GTK_WINDOW(impl_->window);
}

}  // namespace vorlane::shell
