// The MCP-server mode: reads the exact command line, then serves the engine's tools over
// standard input and output until the client closes its end.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine_data.hpp"
#include "log.hpp"
#include "mcp_options.hpp"
#include "mcp_server.hpp"
#include "mcp_sql.hpp"
#include "mcp_tools.hpp"
#include "modes.hpp"

namespace vorlane::double_engine {

namespace {

using json = nlohmann::json;

// Sent when the script wants instructions but supplies no text of its own.
constexpr const char* kInstructions =
    "Engine errors come back as tool results marked isError: read the message and correct the "
    "statement. An empty result means that nothing matched; it is not an error.";

// Routes the client's messages to the tools and the channel. It borrows all three objects, and the
// tools/call threads keep using the session through this, so it must stay alive while calls run;
// run_mcp ensures that by leaving the process without destroying it.
class McpSession {
  public:
    McpSession(const McpScript& script, McpChannel& channel, McpTools& tools)
        : script_(script), channel_(channel), tools_(tools) {}

    // Sorts a message by its fields: no method text means a response to a request this server
    // sent, a method without an id is a notification, and a method with an id is a request to
    // serve.
    void take(const json& message) {
        const auto method = message.find("method");
        if (method == message.end() || !method->is_string()) {
            tools_.note_answer(message);
            channel_.take_response(message);
            return;
        }
        const auto id = message.find("id");
        const json params = message.value("params", json::object());
        // JSON-RPC notifications get no reply, not even for an unknown method; cancellation is the
        // one acted on.
        if (id == message.end()) {
            if (*method == "notifications/cancelled") {
                tools_.note_cancelled(params.value("requestId", json()));
            }
            return;
        }
        serve(*id, method->get<std::string>(), params);
    }

  private:
    void serve(const json& id, const std::string& method, const json& params) {
        if (method == "initialize") {
            initialize(id, params);
        } else if (method == "ping") {
            channel_.answer(id, json::object());
        } else if (method == "tools/list") {
            list(id, params);
        } else if (method == "tools/call") {
            // The call leaves the reading thread so that cancellations and client responses can
            // still be taken in while it runs. The id and params are copied because the message
            // they came from is gone once the reader moves on.
            std::thread([this, id, params] {
                try {
                    channel_.answer(id, tools_.call(id, params));
                } catch (const RpcFailure& failure) {
                    channel_.answer_error(id, failure);
                }
            }).detach();
        } else {
            channel_.answer_error(id, {-32601, "Method not found: " + method});
        }
    }

    void initialize(const json& id, const json& params) {
        // Written before the scripted exit below, so these lines appear even when the process ends
        // without answering the handshake.
        for (const auto& line : script_.handshake_stderr) {
            raw_stderr_line(line);
        }
        if (script_.exit_before_initialize) {
            ::_exit(*script_.exit_before_initialize);
        }
        const json::json_pointer elicitation("/capabilities/elicitation");
        // The client counts as able to elicit when the capability is an object, even an empty one;
        // a value such as true does not count.
        tools_.set_client_can_elicit(params.contains(elicitation) &&
                                     params[elicitation].is_object());
        // A scripted protocol version wins; otherwise the client's own is echoed back, with the
        // literal used when it sent none.
        json result = {{"protocolVersion", script_.protocol_version.value_or(
                                               params.value("protocolVersion", "2025-11-25"))},
                       {"capabilities", {{"tools", {{"listChanged", false}}}}},
                       {"serverInfo", {{"name", "vorlane"}, {"version", "0.9.1"}}}};
        if (script_.instructions_given) {
            result["instructions"] = script_.instructions.value_or(kInstructions);
        }
        channel_.answer(id, result);
    }

    // Serves one page of the listing. The cursor is the decimal index of the page's first tool, so
    // the server keeps no state between pages.
    void list(const json& id, const json& params) {
        if (script_.list_error) {
            channel_.answer_error(id, {-32603, *script_.list_error});
            return;
        }
        const json all = tools_.list();
        std::size_t first = 0;
        if (params.contains("cursor") && params["cursor"].is_string()) {
            // Only cursors this server handed out are read; any other is the client's error.
            const std::string cursor = params["cursor"].get<std::string>();
            // The whole text must be a number: "10" is read, while "10x" and "-1" are refused.
            const auto [end, error] =
                std::from_chars(cursor.data(), cursor.data() + cursor.size(), first);
            if (cursor.empty() || error != std::errc() || end != cursor.data() + cursor.size()) {
                channel_.answer_error(id, {-32602, "Invalid params: unknown cursor " + cursor});
                return;
            }
        }
        // A page size of zero or less puts the whole listing on one page.
        const std::size_t size =
            script_.page_size > 0 ? static_cast<std::size_t>(script_.page_size) : all.size();
        json page = json::array();
        for (std::size_t i = first; i < all.size() && i < first + size; ++i) {
            page.push_back(all[i]);
        }
        json result = {{"tools", std::move(page)}};
        // With 25 tools and a page size of 10, the cursors handed out are "10" and "20"; the third
        // page holds five tools and no cursor, which tells the client to stop.
        if (first + size < all.size()) {
            result["nextCursor"] = std::to_string(first + size);
        }
        channel_.answer(id, result);
    }

    const McpScript& script_;
    McpChannel& channel_;
    McpTools& tools_;
};

// Reads standard input line by line until it ends, handing each JSON object to `session`.
void read_messages(McpSession& session) {
    // Holds the tail of a line until later reads complete it, since a read can end in the middle
    // of a message or bring several at once.
    std::string buffer;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // A signal interrupted the read before any data came, so it is tried again rather than
        // taken as the end of input.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            // With exceptions turned off, bad JSON gives a discarded value; such lines, and JSON
            // that is not an object, are skipped without a reply.
            const json message = json::parse(line, nullptr, false);
            if (!message.is_discarded() && message.is_object()) {
                session.take(message);
            }
        }
    }
}

}  // namespace

// Returns 2 for a bad command line and 1 when the engine data cannot be opened. Once serving has
// begun it does not return: it exits with 0 when input ends.
int run_mcp(const McpOptions& options, const Scenario& scenario) {
    auto read = read_mcp_config(options.arguments);
    if (const auto* error = std::get_if<std::string>(&read)) {
        log_line(*error);
        raw_stderr_line(usage_text());
        return 2;
    }
    const McpConfig& config = std::get<McpConfig>(read);
    auto data = open_engine_data(config.approot);
    if (!data) {
        return 1;
    }
    const std::string version = reported_version(scenario.version);
    SqlRunner sql(scenario, data->registry, *data->database, version);
    McpChannel channel;
    McpTools tools(config, scenario.mcp, sql, channel, version);
    McpSession session(scenario.mcp, channel, tools);
    read_messages(session);
    // The tools hear of the end of input before the channel closes. The exit that follows runs no
    // destructors, so detached calls still running do not find the session or tools destroyed
    // under them.
    tools.note_input_ended();
    // The client is gone: calls still running have nobody to answer.
    channel.close();
    ::_exit(0);
}

}  // namespace vorlane::double_engine
