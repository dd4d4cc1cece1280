#include "platform/desktop/main_loop.hpp"

#include <glib.h>

namespace vorlane::platform {
namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void post_to_main_loop(std::function<void()> work) {
    // An idle source on the default context keeps call order, unlike g_main_context_invoke,
    // which runs at once when the caller already owns the context.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)),
                    destroy);
}

}  // namespace vorlane::platform
