// The model API double as the real-window tests start it: a program that prints its address,
// answers from a scenario file and records each request as a JSON line.
#include "exchange_fixture.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fstream>

namespace vorlane::backends_test {
namespace {

// The double started with `arguments`; stopped with SIGTERM at the end.
class DoubleProgram {
  public:
    // Forks and runs the double with its standard output joined to a pipe, which the parent keeps
    // open for reading.
    explicit DoubleProgram(std::vector<std::string> arguments) {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // Both this string and the arguments must outlive argv, which holds only pointers into
            // them. The cast is needed because execv takes non-const pointers, though it does not
            // write through them.
            const std::string program = std::string(VORLANE_BIN_DIR) + "/vorlane-model-api-double";
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            // execv finds the end of the list by this null. It returns only on failure, and then
            // _exit ends the child without running the test program's exit handlers.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has just closed its own write end. Otherwise a read would never see the end
        // of the stream, and first_line would hang if the child died without printing.
        stdout_ = ::fdopen(out[0], "r");
    }
    // Covers tests that leave early through an ASSERT, so that no child outlives its test.
    ~DoubleProgram() {
        if (pid_ > 0 && !stopped_)
            (void)stop();
        if (stdout_ != nullptr)
            ::fclose(stdout_);
    }

    // The first line the program printed.
    std::string first_line() {
        // Blocks until a line or the end of the stream arrives. A line longer than 255 characters
        // is cut there.
        char line[256] = {};
        if (std::fgets(line, sizeof line, stdout_) == nullptr)
            return {};
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    // Sends SIGTERM and returns the exit status.
    int stop() {
        // Set so that the destructor does not signal again: once waitpid has collected the child,
        // its process id may belong to another process.
        stopped_ = true;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Death by a signal gives -1, so a result of 0 means that the program handled SIGTERM and
        // exited by itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    std::FILE* stdout_ = nullptr;
    bool stopped_ = false;
};

TEST_F(ExchangeTest, TheProgramServesAScenarioFileAndRecordsEachRequest) {
    const auto scenario = folder_ / "scenario.json";
    const auto record = folder_ / "requests.jsonl";
    // The temporary stream closes at the end of this statement, so the scenario is completely
    // written before the program starts.
    std::ofstream(scenario) << R"({"replies": [{"text": "From the program."}]})";
    DoubleProgram program({"--scenario", scenario.string(), "--record", record.string()});
    const std::string base = program.first_line();
    ASSERT_TRUE(base.starts_with("http://127.0.0.1:")) << base;

    auto reply = ask(backend(core::BackendKind::Anthropic, base, "k-123"));
    ASSERT_TRUE(reply) << reply.error().detail;
    EXPECT_EQ(reply->text, "From the program.");
    // Stopping comes before reading the record, so the program can no longer be writing to the
    // file.
    EXPECT_EQ(program.stop(), 0);

    std::ifstream lines(record);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const auto recorded = nlohmann::json::parse(line);
    EXPECT_EQ(recorded["api"], "anthropic");
    EXPECT_EQ(recorded["target"], "/v1/messages");
    EXPECT_EQ(recorded["headers"]["x-api-key"], "k-123");
    EXPECT_EQ(recorded["body"]["messages"][0]["content"], "How many rows?");
}

}  // namespace
}  // namespace vorlane::backends_test
