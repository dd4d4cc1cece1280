#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vorlane::shell {

// The one main window as the configuration describes it. Sizes are logical pixels.
struct WindowConfig {
    std::string label;
    std::string page;
    std::string title;
    double width = 0;
    double height = 0;
    double min_width = 0;
    double min_height = 0;
};

// The application's fixed identity and window, read from config/app.json at start-up.
struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string description;
    std::string authors;
    WindowConfig window;
    std::string scheme;  // the custom scheme the page is served from
    std::string host;    // the host part of the page's origin
    // Directive name -> its sources, as written in the configuration.
    std::map<std::string, std::string> content_policy;
    // HelpLink text ("docs", "queryLibrary", "issues") -> address.
    std::map<std::string, std::string> help_links;

    // "vorlane://app": the origin every page of the application has.
    std::string origin() const { return scheme + "://" + host; }
};

// Which shell functions a window's page may call besides the program's own commands.
struct PagePermissions {
    std::set<std::string> windows;  // window labels the grants are bound to
    std::set<std::string> allowed;  // shell functions ("appVersion", "closeWindow")

    // True when `function` is granted to the window labelled `window_label`.
    bool allows(std::string_view window_label, std::string_view function) const;
};

// The configuration in `json_text`, or a description of what is missing or malformed.
Result<AppConfig, std::string> parse_app_config(std::string_view json_text);

// The permission set in `json_text`, or a description of what is malformed.
Result<PagePermissions, std::string> parse_page_permissions(std::string_view json_text);

// The texts of config/app.json and config/permissions.json as built into the program.
std::string_view builtin_app_config_text();
std::string_view builtin_permissions_text();

}  // namespace vorlane::shell
