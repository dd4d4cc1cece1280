/*
 * Settles the choice from the environment first, and scans the device folder for an openable
 * render node only when software GL was not asked for.
 */
#include "shell/render_mode.hpp"

#include <unistd.h>

#include <system_error>

namespace vorlane::shell {
namespace {

bool software_gl_asked(const platform::EnvironmentLookup& env) {
    const auto asked = env("LIBGL_ALWAYS_SOFTWARE");
    // The match is exact: "1" and "False" count as asked; unset, empty, "0" and "false" do not.
    return asked && !asked->empty() && *asked != "0" && *asked != "false";
}

// A GPU render node (renderD128 and on) that this user may open for reading and writing.
bool usable_render_node(const std::filesystem::path& render_nodes) {
    // A missing or unreadable folder sets this instead of throwing, and so counts as no usable
    // node.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(render_nodes, error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD") &&
            ::access(entry->path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool draw_without_compositing(const platform::EnvironmentLookup& env,
                              const std::filesystem::path& render_nodes) {
    return software_gl_asked(env) || !usable_render_node(render_nodes);
}

}  // namespace vorlane::shell
