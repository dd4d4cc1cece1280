/*
 * Reads a scenario from JSON into the Scenario struct and looks up the scripted hook for a
 * statement. load_scenario_from_environment finds and reads the file, then hands its text to
 * parse_scenario, which starts from a default Scenario and overwrites what the JSON names. The
 * helpers signal bad input by throwing, either BadScenario or the JSON library's own exception,
 * and parse_scenario turns both into a ScenarioError, so callers get a value and never half a
 * scenario. Keys that no helper asks for are ignored.
 */
#include "scenario.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vorlane::double_engine {

namespace {

using nlohmann::json;

// Thrown only inside this file and caught in parse_scenario.
struct BadScenario {
    std::string message;
};

// An absent key and a null both keep the target's current value, so the defaults stay in the
// structs of scenario.hpp. A failed conversion is rethrown with the name of the key.
template <typename T>
void read_if_present(const json& object, const char* key, T& target) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return;
    }
    try {
        target = found->get<T>();
    } catch (const json::exception&) {
        throw BadScenario{std::string("'") + key + "' has the wrong type"};
    }
}

// Only a JSON null becomes SQL NULL. Other values that are not strings keep their JSON spelling:
// 42 gives the text 42 and true gives true.
std::optional<std::string> cell_text(const json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.dump();
}

// The caller has already checked that the key is present. Severity and code are defaults which the
// step may override: a notice step with "code": "01000" keeps the severity NOTICE but reports
// 01000.
template <typename M>
M parse_message(const json& object, const char* key, const char* severity, const char* code) {
    M message;
    message.text = object.at(key).get<std::string>();
    message.severity = severity;
    message.code = code;
    read_if_present(object, "severity", message.severity);
    read_if_present(object, "code", message.code);
    if (object.contains("detail") && !object["detail"].is_null()) {
        message.detail = object["detail"].get<std::string>();
    }
    return message;
}

// The first key found in the order tested here decides the kind of step. An object with both "row"
// and "sleep_ms" is therefore a row, and its sleep is dropped; a pause needs a step of its own.
Step parse_step(const json& object) {
    if (!object.is_object()) {
        throw BadScenario{"a step is not an object"};
    }
    if (object.contains("columns")) {
        return step::Columns{object["columns"].get<std::vector<std::string>>()};
    }
    if (object.contains("row")) {
        step::Row row;
        for (const json& cell : object["row"]) {
            row.cells.push_back(cell_text(cell));
        }
        return row;
    }
    if (object.contains("rows")) {
        step::Rows rows;
        rows.count = object["rows"].get<std::int64_t>();
        if (object.contains("cell_bytes")) {
            rows.cell_bytes = object["cell_bytes"].get<std::int64_t>();
        }
        read_if_present(object, "fill", rows.fill);
        // Refused even when cell_bytes is absent and the fill is not needed for the cells.
        if (rows.fill.empty()) {
            throw BadScenario{"'fill' is empty"};
        }
        return rows;
    }
    if (object.contains("notice")) {
        return parse_message<step::Notice>(object, "notice", "NOTICE", "00000");
    }
    if (object.contains("error")) {
        return parse_message<step::Error>(object, "error", "ERROR", "XX000");
    }
    if (object.contains("stderr")) {
        return step::Stderr{object["stderr"].get<std::string>()};
    }
    if (object.contains("sleep_ms")) {
        return step::Sleep{object["sleep_ms"].get<std::int64_t>()};
    }
    // The presence of the key is enough and its value is not read, so "hang": false hangs too. The
    // same holds for "close" below.
    if (object.contains("hang")) {
        return step::Hang{};
    }
    if (object.contains("complete")) {
        return step::Complete{object["complete"].get<std::string>()};
    }
    if (object.contains("close")) {
        return step::Close{};
    }
    if (object.contains("exit")) {
        return step::Exit{object["exit"].get<int>()};
    }
    throw BadScenario{"unknown step " + object.dump()};
}

StatementHook parse_hook(const json& object) {
    StatementHook hook;
    // When both keys are given, "sql" wins and the hook must match the whole statement. A hook
    // without steps is kept and still matches.
    if (object.contains("sql")) {
        hook.sql = object["sql"].get<std::string>();
    } else if (object.contains("sql_prefix")) {
        hook.sql = object["sql_prefix"].get<std::string>();
        hook.prefix = true;
    } else {
        throw BadScenario{"a statement hook has neither 'sql' nor 'sql_prefix'"};
    }
    for (const json& step : object.value("steps", json::array())) {
        hook.steps.push_back(parse_step(step));
    }
    return hook;
}

}  // namespace

std::variant<Scenario, ScenarioError> parse_scenario(const std::string& text) {
    try {
        const json root = json::parse(text);
        if (!root.is_object()) {
            return ScenarioError{"the scenario is not a JSON object"};
        }
        Scenario scenario;
        if (const auto version = root.find("version"); version != root.end()) {
            read_if_present(*version, "stdout", scenario.version.stdout_text);
            read_if_present(*version, "stderr", scenario.version.stderr_text);
            read_if_present(*version, "exit_code", scenario.version.exit_code);
            read_if_present(*version, "hang_ms", scenario.version.hang_ms);
        }
        if (const auto srv = root.find("srv"); srv != root.end()) {
            ServerScript& script = scenario.srv;
            read_if_present(*srv, "startup_stderr", script.startup_stderr);
            read_if_present(*srv, "fail_first_starts", script.fail_first_starts);
            read_if_present(*srv, "fail_exit_code", script.fail_exit_code);
            read_if_present(*srv, "listen_delay_ms", script.listen_delay_ms);
            read_if_present(*srv, "never_listen", script.never_listen);
            read_if_present(*srv, "crash_after_ms", script.crash_after_ms);
            read_if_present(*srv, "crash_exit_code", script.crash_exit_code);
        }
        if (const auto mcp = root.find("mcp"); mcp != root.end()) {
            McpScript& script = scenario.mcp;
            read_if_present(*mcp, "handshake_stderr", script.handshake_stderr);
            // Read directly instead of through read_if_present, so a null here is an error rather
            // than a way to keep the default.
            if (mcp->contains("exit_before_initialize")) {
                script.exit_before_initialize = (*mcp)["exit_before_initialize"].get<int>();
            }
            // Null has a meaning of its own here, so three cases are told apart. An absent key
            // leaves instructions_given true with no text, null sets it to false, and a string is
            // stored as the text.
            if (const auto text = mcp->find("instructions"); text != mcp->end()) {
                script.instructions_given = !text->is_null();
                if (text->is_string()) {
                    script.instructions = text->get<std::string>();
                }
            }
            if (mcp->contains("protocol_version")) {
                script.protocol_version = (*mcp)["protocol_version"].get<std::string>();
            }
            read_if_present(*mcp, "page_size", script.page_size);
            read_if_present(*mcp, "extra_tools", script.extra_tools);
            if (mcp->contains("list_error")) {
                script.list_error = (*mcp)["list_error"].get<std::string>();
            }
            read_if_present(*mcp, "call_log", script.call_log);
            // Any other word, or no key at all, leaves the approval outside the call's answer.
            script.approval_as_input_request = mcp->value("approval", "") == "input_required";
        }
        for (const json& hook : root.value("statements", json::array())) {
            scenario.hooks.push_back(parse_hook(hook));
        }
        return scenario;
    } catch (const BadScenario& error) {
        return ScenarioError{error.message};
    } catch (const json::exception& error) {
        return ScenarioError{error.what()};
    }
}

std::variant<Scenario, ScenarioError> load_scenario_from_environment() {
    const char* path = std::getenv(kScenarioVariable);
    // Running without a scenario is normal and gives the defaults. A file that is named but empty
    // is an error instead, because empty text is not valid JSON.
    if (path == nullptr || *path == '\0') {
        return Scenario{};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return ScenarioError{std::string("cannot read the scenario file ") + path};
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto parsed = parse_scenario(text.str());
    if (auto* scenario = std::get_if<Scenario>(&parsed)) {
        // For a scenario file a.json the counter is a.json.starts. It is set here because
        // parse_scenario sees only the text and not the path.
        scenario->start_counter_path = std::string(path) + ".starts";
    } else {
        auto& error = std::get<ScenarioError>(parsed);
        error.message = std::string("invalid scenario file ") + path + ": " + error.message;
    }
    return parsed;
}

// Hooks are tried in file order, so a specific one must stand before a broader prefix that also
// matches. The comparison is exact, including case, and a prefix may end inside a word: "SELECT a"
// also matches "SELECT abc". The returned pointer refers into scenario.hooks and is valid only
// while that vector lives unchanged.
const StatementHook* find_hook(const Scenario& scenario, const std::string& significant_sql) {
    for (const StatementHook& hook : scenario.hooks) {
        const bool matches =
            hook.prefix ? significant_sql.rfind(hook.sql, 0) == 0 : significant_sql == hook.sql;
        if (matches) {
            return &hook;
        }
    }
    return nullptr;
}

}  // namespace vorlane::double_engine
