// The scenario file: what a test scripts about one run of the double.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::double_engine {

// Environment variable naming the scenario file; children inherit it.
inline constexpr const char* kScenarioVariable = "VORLANE_DOUBLE_SCENARIO";

struct VersionScript {
    std::string stdout_text = "vorlane 0.9.1\n";
    std::string stderr_text;
    int exit_code = 0;
    std::int64_t hang_ms = 0;
};

struct ServerScript {
    std::vector<std::string> startup_stderr;
    std::int64_t fail_first_starts = 0;
    int fail_exit_code = 3;
    std::int64_t listen_delay_ms = 0;
    bool never_listen = false;
    std::int64_t crash_after_ms = 0;
    int crash_exit_code = 1;
};

namespace step {
struct Columns {
    std::vector<std::string> names;
};
struct Row {
    std::vector<std::optional<std::string>> cells;
};
struct Rows {
    std::int64_t count = 0;
    std::optional<std::int64_t> cell_bytes;  // none: cells are "r{i}c{c}"
    std::string fill = "x";
};
struct Message {  // a notice or an error
    std::string text;
    std::optional<std::string> detail;
    std::string severity;
    std::string code;
};
struct Notice : Message {};
struct Error : Message {};
struct Stderr {
    std::string text;
};
struct Sleep {
    std::int64_t ms = 0;
};
struct Hang {};
struct Complete {
    std::string tag;
};
struct Close {};
struct Exit {
    int code = 0;
};
}  // namespace step

using Step =
    std::variant<step::Columns, step::Row, step::Rows, step::Notice, step::Error, step::Stderr,
                 step::Sleep, step::Hang, step::Complete, step::Close, step::Exit>;

// What the MCP-server mode does differently from its defaults.
struct McpScript {
    std::vector<std::string> handshake_stderr;    // written when initialize arrives
    std::optional<int> exit_before_initialize;    // then exits with this code, unanswered
    std::optional<std::string> instructions;      // the guidance text; none when null
    bool instructions_given = true;               // false when the scenario sets null
    std::optional<std::string> protocol_version;  // answered instead of the client's
    std::int64_t page_size = 0;                   // tools per tools/list page; 0: all at once
    std::int64_t extra_tools = 0;                 // listed after the engine's tools; not callable
    std::optional<std::string> list_error;        // tools/list answered with this error message
    std::string call_log;                         // file of one JSON line per call; empty: none
    bool approval_as_input_request = false;       // ask inside the tools/call answer instead
};

struct StatementHook {
    std::string sql;
    bool prefix = false;  // match the start of the statement instead of all of it
    std::vector<Step> steps;
};

struct Scenario {
    VersionScript version;
    ServerScript srv;
    McpScript mcp;
    std::vector<StatementHook> hooks;
    // The start counter's file, next to the scenario file; empty without a scenario file.
    std::string start_counter_path;
};

struct ScenarioError {
    std::string message;
};

// Returns the scenario parsed from `text` (JSON), or what is wrong with it.
std::variant<Scenario, ScenarioError> parse_scenario(const std::string& text);

// Returns the scenario named by VORLANE_DOUBLE_SCENARIO (defaults when it is unset or empty),
// or an error when the file cannot be read or parsed.
std::variant<Scenario, ScenarioError> load_scenario_from_environment();

// Returns the first hook matching the statement `significant_sql`, or null.
const StatementHook* find_hook(const Scenario& scenario, const std::string& significant_sql);

}  // namespace vorlane::double_engine
