/*
 * Checks the server's command line and its JSON configuration against one exact form, giving
 * either the filled configuration or a message about the first mismatch. The arguments are checked
 * by position, then the JSON text is checked for its formatting, its two variable values, its
 * fixed values and finally its mode.
 */
#include "mcp_options.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::double_engine {

namespace {

using json = nlohmann::json;

// The configuration JSON as the workbench writes it: compact, keys in byte order, these values.
std::variant<McpConfig, std::string> read_config_json(const std::string& text, McpConfig config) {
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return std::string("--mcp.config is not a JSON object");
    }
    // Parsing sorts the keys and dumping adds no blanks, so any other spelling differs from its
    // own dump: {"b":1,"a":2} comes back as {"a":2,"b":1}.
    if (root.dump() != text) {
        return std::string("--mcp.config is not compact JSON with sorted keys: ") + text;
    }
    const json::json_pointer mode("/server/mode"), dir("/server/audit/file/dir");
    if (!root.contains(mode) || !root[mode].is_string() || !root.contains(dir) ||
        !root[dir].is_string()) {
        return std::string("--mcp.config lacks server.mode or server.audit.file.dir");
    }
    config.mode = root[mode].get<std::string>();
    config.audit_dir = root[dir].get<std::string>();
    // Built around the two values just read, so the comparison rejects a missing key, an extra key
    // or a changed fixed value anywhere else.
    json expected = {{"server",
                      {{"audit", {{"file", {{"dir", config.audit_dir}}}, {"format", "jsonl"}}},
                       {"mode", config.mode},
                       {"request_timeout", "5m"},
                       {"transport", "stdio"}}}};
    if (root != expected) {
        return std::string("unexpected --mcp.config: ") + text;
    }
    if (config.mode != "read_only" && config.mode != "safe" && config.mode != "delete_safe" &&
        config.mode != "full_access") {
        return "unknown safety mode '" + config.mode + "'";
    }
    return config;
}

}  // namespace

std::variant<McpConfig, std::string> read_mcp_config(const std::vector<std::string>& arguments) {
    const std::size_t count = arguments.size();
    // The count is tested first, which makes the indexed reads below valid: five arguments without
    // an environment file, seven with one.
    if ((count != 5 && count != 7) || arguments[0] != "--mcp.server.type=stdio" ||
        arguments[1] != "--approot") {
        return std::string(
            "expected: mcp --mcp.server.type=stdio --approot D [--env.file F] "
            "--mcp.config JSON");
    }
    McpConfig config;
    config.approot = arguments[2];
    std::size_t next = 3;
    if (count == 7) {
        if (arguments[3] != "--env.file") {
            return "unexpected argument '" + arguments[3] + "'";
        }
        config.env_file = arguments[4];
        // The file option takes positions 3 and 4, moving --mcp.config from 3 to 5 and its JSON
        // from 4 to 6.
        next = 5;
    }
    if (arguments[next] != "--mcp.config") {
        return "unexpected argument '" + arguments[next] + "'";
    }
    return read_config_json(arguments[next + 1], std::move(config));
}

}  // namespace vorlane::double_engine
