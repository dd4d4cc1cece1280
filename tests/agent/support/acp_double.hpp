#pragma once

// The ACP agent double as the Copilot CLI: an executable `copilot` that runs the double with node,
// a scenario file that scripts it, and the record of what it received.

#include "agent/acp/acp_connection.hpp"
#include "core/ipc_error.hpp"
#include "platform/piped_child.hpp"
#include "platform/process_job.hpp"
#include "run_on.hpp"
#include "temp_folder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::agent::testing {

using vorlane::testing::run_on;
using vorlane::testing::TempFolder;
using vorlane::testing::write_file;

class AcpDouble {
  public:
    AcpDouble() {
        std::filesystem::create_directories(bin_);
        write_file(cli_, "#!/bin/sh\nexec node '" ACP_AGENT_DOUBLE "' \"$@\"\n", true);
        ::setenv("VORLANE_ACP_SCENARIO", scenario_.c_str(), 1);
        ::setenv("VORLANE_ACP_RECORD", record_.c_str(), 1);
        script(nlohmann::json::object());
    }
    ~AcpDouble() {
        ::unsetenv("VORLANE_ACP_SCENARIO");
        ::unsetenv("VORLANE_ACP_RECORD");
    }

    // Why the double cannot start on this machine, or nothing. Its npm packages are installed by
    // scripts/setup; without them node ends at once and the test would go on without a peer.
    static std::optional<std::string> cannot_start() {
        const std::filesystem::path folder = std::filesystem::path(ACP_AGENT_DOUBLE).parent_path();
        const auto sdk = folder / "node_modules" / "@agentclientprotocol" / "sdk" / "package.json";
        if (std::filesystem::exists(sdk))
            return std::nullopt;
        return "The ACP agent double cannot start: " + sdk.string() +
               " is missing. Run scripts/setup, or npm ci in " + folder.string() + ".";
    }

    void script(const nlohmann::json& scenario) { write_file(scenario_, scenario.dump()); }

    // Every record line the double wrote so far.
    std::vector<nlohmann::json> records() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }

    // The lines it received, in order, exactly as they arrived.
    std::vector<std::string> received_lines() const {
        std::vector<std::string> out;
        for (const auto& entry : records())
            if (entry.contains("received"))
                out.push_back(entry["received"].get<std::string>());
        return out;
    }

    // The messages it received with this method.
    std::vector<nlohmann::json> received(const std::string& method) const {
        std::vector<nlohmann::json> out;
        for (const auto& line : received_lines()) {
            auto message = nlohmann::json::parse(line);
            if (message.value("method", "") == method)
                out.push_back(message);
        }
        return out;
    }

    // How it was started: {"args", "cwd", "config"}.
    nlohmann::json start() const {
        for (const auto& entry : records())
            if (entry.contains("start"))
                return entry["start"];
        return nullptr;
    }

    // How often it was started.
    std::size_t starts() const {
        std::size_t count = 0;
        for (const auto& entry : records())
            count += entry.contains("start") ? 1 : 0;
        return count;
    }

    // How its `n`th start (from 0) went.
    nlohmann::json start_of(std::size_t n) const {
        for (const auto& entry : records())
            if (entry.contains("start") && n-- == 0)
                return entry["start"];
        return nullptr;
    }

    // The answers it got to its own requests.
    std::vector<nlohmann::json> answers() const {
        std::vector<nlohmann::json> out;
        for (const auto& entry : records())
            if (entry.contains("answered"))
                out.push_back(entry);
        return out;
    }

    const std::filesystem::path& cli() const { return cli_; }
    const std::filesystem::path& folder() const { return dir_.path(); }

  private:
    TempFolder dir_;
    std::filesystem::path bin_ = dir_ / "bin";
    std::filesystem::path cli_ = bin_ / "copilot";
    std::filesystem::path scenario_ = dir_ / "scenario.json";
    std::filesystem::path record_ = dir_ / "record.jsonl";
};

// A session/new result offering m1 (with a name, a description and a usage note) and m2 (an id
// alone) among two elements that are no model, m1 current.
inline nlohmann::json session_with_models() {
    return {{"sessionId", "s-1"},
            {"models",
             {{"availableModels",
               {{{"modelId", "m1"},
                 {"name", "Model one"},
                 {"description", "fast"},
                 {"_meta", {{"copilotUsage", "1x"}}}},
                {{"name", "no id"}},
                {{"modelId", ""}},
                {{"modelId", "m2"}}}},
              {"currentModelId", "m1"}}}};
}

// A process job for the test's children, and the runtime they run on.
struct ChildHost {
    ChildHost() {
        std::signal(SIGPIPE, SIG_IGN);
        auto created = platform::ProcessJob::create();
        EXPECT_TRUE(created);
        job = std::move(*created);
    }
    // Destroyed before the runtime: children end while their readers can still finish.
    ~ChildHost() { job.reset(); }

    platform::PipedChild spawn(const std::filesystem::path& program,
                               std::vector<std::string> args = {}) {
        auto started = start({program, std::move(args), program.parent_path()});
        EXPECT_TRUE(started);
        return std::move(*started);
    }
    // As the engine handle starts a piped child: a start that fails is an Agent error.
    Result<platform::PipedChild, core::IpcError> start(const platform::ChildCommand& command) {
        auto started = platform::spawn_piped(*job, runtime.executor(), command);
        if (!started)
            return fail(core::IpcError::agent(std::move(started).error().text));
        return std::move(*started);
    }

    async::Runtime runtime{4, 1};
    std::unique_ptr<platform::ProcessJob> job;
};

}  // namespace vorlane::agent::testing
