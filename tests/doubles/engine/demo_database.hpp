// The in-memory SQLite database that answers ordinary SQL, seeded with demo data.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "result_set.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace vorlane::double_engine {

// One prepared statement being stepped; finalised when it goes away.
class DemoStatement {
  public:
    enum class Step { Row, Done, Failed };

    DemoStatement(sqlite3* db, sqlite3_stmt* statement);
    ~DemoStatement();
    DemoStatement(const DemoStatement&) = delete;
    DemoStatement& operator=(const DemoStatement&) = delete;

    // Returns the result's column names (empty for a statement that returns no rows).
    std::vector<std::string> column_names() const;
    // Advances to the next row; Failed leaves the reason in error().
    Step step();
    // Returns the current row's cells as text, NULL as none.
    std::vector<Cell> row() const;
    // Returns the CommandComplete tag after Done, given how many rows were sent.
    std::string completion_tag(std::size_t rows_sent) const;
    StatementError error() const;

  private:
    sqlite3* db_;
    sqlite3_stmt* statement_;
};

class DemoDatabase {
  public:
    // Returns an open database with the demo tables, or the reason it could not be built.
    static std::variant<std::unique_ptr<DemoDatabase>, std::string> open();
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase&) = delete;
    DemoDatabase& operator=(const DemoDatabase&) = delete;

    // Returns the prepared first statement of `sql`, with resource references rewritten to the
    // demo tables, or the error SQLite reports.
    std::variant<std::unique_ptr<DemoStatement>, StatementError> prepare(const std::string& sql);

    // True while an explicit transaction is open.
    bool in_transaction() const;

  private:
    explicit DemoDatabase(sqlite3* db);
    std::string rewrite_resource_references(const std::string& sql) const;

    sqlite3* db_;
    std::set<std::string> table_names_;  // the demo tables, named "provider.service.resource"
};

// Returns the demo data's SQL built into the program.
const std::string& builtin_demo_seed_text();

// Returns a SQLite error as a statement error with a fitting SQLSTATE.
StatementError sqlite_error(sqlite3* db);

}  // namespace vorlane::double_engine
