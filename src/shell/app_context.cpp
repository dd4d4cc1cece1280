#include "shell/app_context.hpp"

#include "shell/asset_server.hpp"
#include "shell/content_policy.hpp"

namespace vorlane::shell {

Result<AppContext, std::string> generate_context() {
    auto config = parse_app_config(builtin_app_config_text());
    if (!config)
        return fail("the application configuration is invalid: " + config.error());
    auto permissions = parse_page_permissions(builtin_permissions_text());
    if (!permissions)
        return fail("the page permissions are invalid: " + permissions.error());
    auto script = page_script();
    if (!script)
        return fail(std::string("the page script is missing from the embedded assets"));
    // The entry page has no inline code of its own; only the bundled script is pinned.
    std::string policy = render_content_policy(
        config->content_policy, {PolicyDigest{PolicyDigest::Kind::Script, sha256_source(*script)}});
    return AppContext{std::move(config.value()), std::move(permissions.value()), std::move(policy)};
}

}  // namespace vorlane::shell
