// The double's MCP-server mode as a process, spoken to line by line over its standard streams:
// statements are classed by what they do, and requests it cannot serve get an error answer
// while the process goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "double_process.hpp"

// Handed to posix_spawn below, so the double inherits the test's whole environment unchanged.
extern char** environ;

namespace vorlane::double_engine::testing {
namespace {

using json = nlohmann::json;

// One `mcp` run of the double in a safety mode, with pipes to its standard input and output.
class McpPeer {
  public:
    McpPeer(const TempFolder& folder, const std::string& mode) {
        // The folder named in the configuration is made before the start, and the test reads the
        // audit records from it afterwards.
        std::filesystem::create_directories(folder.path() / "audit");
        int input[2], output[2];
        EXPECT_EQ(::pipe(input), 0);
        EXPECT_EQ(::pipe(output), 0);
        // In these nested braces each pair of a string and a value becomes an object member. Only
        // the mode and the audit folder vary. The other values have to be the ones the double
        // expects: process_test.cpp shows the same shape with a timeout of "1m" being turned down
        // as unexpected.
        const std::string config = json{
            {"server",
             {{"audit",
               {{"file", {{"dir", (folder.path() / "audit").string()}}}, {"format", "jsonl"}}},
              {"mode", mode},
              {"request_timeout", "5m"},
              {"transport", "stdio"}}}}.dump();
        const std::string program = vorlane::testing::engine_double_program().string();
        const std::string approot = (folder.path() / "data").string();
        std::vector<std::string> arguments = {program,     "mcp",   "--mcp.server.type=stdio",
                                              "--approot", approot, "--mcp.config",
                                              config};
        // The pointers refer into the strings of arguments, so that vector must not change between
        // here and the spawn.
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Index 0 of a pipe is its read end and index 1 its write end, so the child reads requests
        // from input[0] and writes answers to output[1].
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The child drops all four original descriptors once the ends it needs are copied to 0 and
        // 1. If it kept input[1], it would hold its own standard input open and never see the end
        // of it.
        for (int fd : {input[0], input[1], output[0], output[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        // The parent keeps only the end it writes to and the end it reads from. With its copy of
        // output[1] closed, a read returns 0 as soon as the child is gone, which read_line turns
        // into "no answer" without waiting for the time limit.
        to_ = input[1];
        from_ = output[0];
    }
    ~McpPeer() {
        ::close(to_);
        ::close(from_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // The destructor closes the pipes and kills the process, so a second copy would do both again
    // on descriptors and a pid that are no longer its own.
    McpPeer(const McpPeer&) = delete;
    McpPeer& operator=(const McpPeer&) = delete;

    // Sends a request and returns the answer that carries its id (null when none comes in time
    // or the process has ended).
    json ask(const std::string& method, const json& params) {
        const int id = next_id_++;
        // dump() without an indent writes no line breaks and escapes those inside strings, so the
        // added newline is the only one and marks the end of the message.
        const std::string line =
            json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump() +
            "\n";
        if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return nullptr;
        for (;;) {
            const std::string got = read_line();
            if (got.empty())
                return nullptr;
            // With exceptions switched off, a line that is not JSON gives a discarded value, which
            // is not an object and is passed over. Messages with another id, or with none, are
            // skipped the same way, and the loop reads on.
            const json message = json::parse(got, nullptr, false);
            if (message.is_object() && message.value("id", json()) == id)
                return message;
        }
    }

    // Runs one statement through a tool and returns the tools/call answer.
    json call(const std::string& tool, const std::string& sql) {
        return ask("tools/call", {{"name", tool}, {"arguments", {{"sql", sql}}}});
    }

  private:
    std::string read_line() {
        // The limit applies to each line and not to the whole of ask(), so every skipped line
        // starts a new wait.
        const auto deadline = std::chrono::steady_clock::now() + kLimits.read;
        for (;;) {
            // One read may bring several lines or only part of one. What follows the newline stays
            // in buffer_ for the next call, and a partial line waits there for the rest.
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            // The time left is worked out again before each poll, so answers that trickle in piece
            // by piece cannot stretch the wait past the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{from_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[4096];
            const ssize_t got = ::read(from_, chunk, sizeof chunk);
            // Zero means the child has closed its output and a negative value is an error; both
            // end as an empty string, which ask() reports as null.
            if (got <= 0)
                return {};
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    int next_id_ = 1;
    std::string buffer_;
};

std::string first_text(const json& answer) {
    // The pointer goes through result, content and the first element to its text. An answer that
    // lacks this path, such as a JSON-RPC error, gives an empty string.
    return answer.value(json::json_pointer("/result/content/0/text"), std::string());
}

bool marked_error(const json& answer) {
    return answer.value(json::json_pointer("/result/isError"), false);
}

const char* kCount = "SELECT count(*) AS n FROM aws.ec2.instances";
// The named query is a harmless SELECT that the DELETE does not use, so only a look past the WITH
// clause reveals the change.
const char* kWithDelete = "WITH x AS (SELECT 1) DELETE FROM aws.ec2.instances";

TEST(EngineDoubleMcpProcess, ADataModifyingWithIsAChangeThatReadOnlyRefuses) {
    TempFolder folder;
    McpPeer peer(folder, "read_only");
    ASSERT_FALSE(peer.ask("initialize", {{"protocolVersion", "2025-11-25"}}).is_null());
    EXPECT_EQ(first_text(peer.call("run_select_query", kCount)), R"([{"n":"6"}])");
    // The two refusals have different grounds: the select tool does not take a delete in any mode,
    // and the mutation tool is stopped because the mode is read_only. The count after the loop is
    // still 6, so neither attempt touched the rows.
    for (const char* tool : {"run_select_query", "run_mutation_query"}) {
        const json refused = peer.call(tool, kWithDelete);
        EXPECT_TRUE(marked_error(refused)) << tool << ": " << refused.dump();
    }
    EXPECT_EQ(first_text(peer.call("run_select_query", kCount)), R"([{"n":"6"}])");

    std::vector<json> audited;
    for (const auto& file : std::filesystem::directory_iterator(folder.path() / "audit")) {
        std::ifstream lines(file.path());
        for (std::string line; std::getline(lines, line);)
            audited.push_back(json::parse(line));
    }
    // Four tool calls leave four records, and initialize leaves none. Entries 1 and 2 are the
    // refused ones, between the two counts. The process is still running here, so the records have
    // to be on disk by the time the answers arrive and not only at exit.
    ASSERT_EQ(audited.size(), 4u);
    for (const std::size_t i : {1u, 2u}) {
        EXPECT_EQ(audited[i]["query_class"], "delete") << audited[i].dump();
        EXPECT_EQ(audited[i]["decision"], "refuse_immediate") << audited[i].dump();
    }
}

TEST(EngineDoubleMcpProcess, RequestsItCannotServeAreAnsweredWithAnErrorAndItGoesOn) {
    TempFolder folder;
    McpPeer peer(folder, "full_access");
    ASSERT_FALSE(peer.ask("initialize", {{"protocolVersion", "2025-11-25"}}).is_null());
    // The byte FF cannot occur in UTF-8, so this cast makes a text value that JSON cannot carry.
    // The answer has to be a tool error with a message, not a broken line or a dead process.
    const json not_utf8 = peer.call("run_select_query", "SELECT CAST(X'FF41' AS TEXT) AS v");
    EXPECT_TRUE(marked_error(not_utf8)) << not_utf8.dump();
    EXPECT_EQ(first_text(not_utf8), "ERROR: the result holds text that is not valid UTF-8");
    // A cursor has to be a whole number and nothing more: letters, digits with a letter behind
    // them and a value beyond 64 bits are all answered with invalid parameters.
    for (const char* cursor : {"abc", "", "12x", "99999999999999999999999"}) {
        const json listed = peer.ask("tools/list", {{"cursor", cursor}});
        EXPECT_EQ(listed.value(json::json_pointer("/error/code"), 0), -32602)
            << cursor << ": " << listed.dump();
    }
    // The cursor counts the tools to skip: of the 11 that mcp_policy_test.cpp lists, 2 are skipped
    // and 9 remain.
    EXPECT_EQ(peer.ask("tools/list", {{"cursor", "2"}})["result"]["tools"].size(), 9u);
    // Still serving, and a data-modifying WITH runs where changes may.
    EXPECT_FALSE(marked_error(peer.call("run_mutation_query", kWithDelete)));
    // The same count was 6 in the read_only test and is 0 here, so the delete really ran and its
    // effect lasts between calls of one process.
    EXPECT_EQ(first_text(peer.call("run_select_query", kCount)), R"([{"n":"0"}])");
}

}  // namespace
}  // namespace vorlane::double_engine::testing
