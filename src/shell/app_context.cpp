/*
 * Assembles the shell's start-up state in one pass: configuration, permissions, then the page
 * script, whose digest goes into the policy text. The first step that fails ends the build with a
 * message, so no partly filled context gets out.
 */
#include "shell/app_context.hpp"

#include <fmt/format.h>

#include "shell/asset_server.hpp"
#include "shell/content_policy.hpp"
#include "shell/shell_texts.hpp"

namespace vorlane::shell {

Result<AppContext, std::string> generate_context() {
    auto config = parse_app_config(builtin_app_config_text());
    if (!config)
        return fail(fmt::format(texts::kConfigurationInvalid, config.error()));
    auto permissions = parse_page_permissions(builtin_permissions_text());
    if (!permissions)
        return fail(fmt::format(texts::kPermissionsInvalid, permissions.error()));
    // The digest has to cover the uncompressed script, because a browser hashes the bytes it is
    // served.
    auto script = page_script();
    if (!script)
        return fail(std::string(texts::kNoPageScript));
    // The entry page has no inline code of its own; only the bundled script is pinned.
    std::string policy = render_content_policy(
        config->content_policy, {PolicyDigest{PolicyDigest::Kind::Script, sha256_source(*script)}});
    return AppContext{std::move(config.value()), std::move(permissions.value()), std::move(policy)};
}

}  // namespace vorlane::shell
