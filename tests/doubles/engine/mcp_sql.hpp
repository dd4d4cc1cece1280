// Running one statement for an MCP tool: a scenario hook, a built-in statement, or SQLite. Hook
// steps act as in server mode where they make sense: stderr lines, waits, errors, exits.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_database.hpp"
#include "registry.hpp"
#include "result_set.hpp"
#include "scenario.hpp"

namespace vorlane::double_engine {

struct SqlOutcome {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
    std::string tag;                   // "SELECT n", "INSERT 0 n", ...
    std::optional<std::string> error;  // the statement failed with this message
};

// What the tools run statements against. Safe to use from several call threads at once: the
// database and registry are used under one mutex, waits of hooks happen outside it.
class SqlRunner {
  public:
    SqlRunner(const Scenario& scenario, Registry& registry, DemoDatabase& database,
              std::string version)
        : scenario_(scenario),
          registry_(registry),
          database_(database),
          version_(std::move(version)) {}

    SqlOutcome run(const std::string& sql);

    // Checks a reading statement without running it: none when it would run, else the error it
    // would fail with. Scripted statements always pass.
    std::optional<std::string> validate(const std::string& sql);

  private:
    SqlOutcome run_hook(const StatementHook& hook);
    SqlOutcome run_sqlite(const std::string& sql);

    const Scenario& scenario_;
    Registry& registry_;
    DemoDatabase& database_;
    std::string version_;
    std::mutex mutex_;
};

}  // namespace vorlane::double_engine
