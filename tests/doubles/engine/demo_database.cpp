/*
 * Runs ordinary SQL on an in-memory SQLite database. Opening it seeds the tables and then collects
 * their names; preparing a statement uses those names to rewrite three-part references before
 * SQLite compiles the text. The statement is then stepped to its end, after which its completion
 * tag can be read. Statements and database share one raw connection, and both errors and change
 * counts are read from it, so they must be fetched before further work on that connection replaces
 * them.
 */
#include "demo_database.hpp"

#include <sqlite3.h>

#include <cctype>

#include "sql_tokens.hpp"

namespace vorlane::double_engine {

StatementError sqlite_error(sqlite3* db) {
    const std::string message = sqlite3_errmsg(db);
    std::string code = "XX000";
    // SQLite reports syntax errors, missing tables and missing columns under the same general
    // error code, so the message text has to tell them apart. The syntax phrase comes after the
    // offending token and is searched for anywhere, while the "no such" phrases must open the
    // message.
    if (message.find("syntax error") != std::string::npos ||
        message.find("incomplete input") != std::string::npos) {
        code = "42601";
    } else if (message.rfind("no such table", 0) == 0) {
        code = "42P01";
    } else if (message.rfind("no such column", 0) == 0) {
        code = "42703";
    } else if (sqlite3_errcode(db) == SQLITE_CONSTRAINT) {
        code = "23000";
    }
    return StatementError{code, message, std::nullopt};
}

DemoStatement::DemoStatement(sqlite3* db, sqlite3_stmt* statement)
    : db_(db), statement_(statement) {}

DemoStatement::~DemoStatement() {
    sqlite3_finalize(statement_);
}

std::vector<std::string> DemoStatement::column_names() const {
    std::vector<std::string> names;
    const int count = sqlite3_column_count(statement_);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement_, i);
        // SQLite returns null here when it runs out of memory, and building a string from null is
        // undefined.
        names.emplace_back(name == nullptr ? "" : name);
    }
    return names;
}

DemoStatement::Step DemoStatement::step() {
    switch (sqlite3_step(statement_)) {
        case SQLITE_ROW:
            return Step::Row;
        case SQLITE_DONE:
            return Step::Done;
        default:
            return Step::Failed;
    }
}

std::vector<Cell> DemoStatement::row() const {
    std::vector<Cell> cells;
    const int count = sqlite3_column_count(statement_);
    for (int i = 0; i < count; ++i) {
        // The type is read before the text, because a conversion to text can leave it undefined.
        if (sqlite3_column_type(statement_, i) == SQLITE_NULL) {
            cells.emplace_back(std::nullopt);
            continue;
        }
        // The text must be fetched before the byte count: a number is converted by the first call,
        // and the second then measures the converted form. The explicit length also keeps embedded
        // zero bytes.
        const auto* text = sqlite3_column_text(statement_, i);
        const int bytes = sqlite3_column_bytes(statement_, i);
        cells.emplace_back(std::string(reinterpret_cast<const char*>(text), bytes));
    }
    return cells;
}

std::string DemoStatement::completion_tag(std::size_t rows_sent) const {
    // The presence of columns decides, not the verb, so an INSERT with RETURNING is also tagged
    // SELECT with the rows sent.
    if (sqlite3_column_count(statement_) > 0) {
        return "SELECT " + std::to_string(rows_sent);
    }
    const auto tokens = tokenize(sqlite3_sql(statement_));
    std::string verb = tokens.empty() ? "OK" : tokens.front().text;
    for (char& c : verb) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // This is the count of the latest completed INSERT, UPDATE or DELETE on the connection, so it
    // is used for those verbs alone. Three inserted rows give "INSERT 0 3", where the 0 fills
    // PostgreSQL's object id field.
    const std::string changes = std::to_string(sqlite3_changes(db_));
    if (verb == "INSERT") {
        return "INSERT 0 " + changes;
    }
    if (verb == "UPDATE" || verb == "DELETE") {
        return verb + " " + changes;
    }
    return verb;
}

StatementError DemoStatement::error() const {
    return sqlite_error(db_);
}

DemoDatabase::DemoDatabase(sqlite3* db) : db_(db) {}

DemoDatabase::~DemoDatabase() {
    // The v2 form puts off the real closing while statements are still unfinalized, so a
    // DemoStatement may be destroyed after its database.
    sqlite3_close_v2(db_);
}

std::variant<std::unique_ptr<DemoDatabase>, std::string> DemoDatabase::open() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string message = db == nullptr ? "out of memory" : sqlite3_errmsg(db);
        // A failed open can still leave a handle, which must be closed after its message is
        // copied. Closing null does nothing.
        sqlite3_close_v2(db);
        return "cannot open the demo database: " + message;
    }
    // Takes ownership before seeding, so the early return below closes the connection. The
    // constructor is private, which rules out make_unique.
    std::unique_ptr<DemoDatabase> database(new DemoDatabase(db));
    char* error = nullptr;
    if (sqlite3_exec(db, builtin_demo_seed_text().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error == nullptr ? "unknown error" : error;
        // SQLite allocated this text, so it is copied first and then released with SQLite's own
        // function.
        sqlite3_free(error);
        return "cannot seed the demo database: " + message;
    }
    auto tables = database->prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (auto* statement = std::get_if<std::unique_ptr<DemoStatement>>(&tables)) {
        while ((*statement)->step() == DemoStatement::Step::Row) {
            database->table_names_.insert((*statement)->row().front().value_or(""));
        }
    }
    return database;
}

std::variant<std::unique_ptr<DemoStatement>, StatementError> DemoDatabase::prepare(
    const std::string& sql) {
    const std::string rewritten = rewrite_resource_references(sql);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, rewritten.c_str(), static_cast<int>(rewritten.size()), &statement,
                           nullptr) != SQLITE_OK) {
        return sqlite_error(db_);
    }
    if (statement == nullptr) {  // only blanks and comments
        return StatementError{"42601", "empty statement", std::nullopt};
    }
    return std::make_unique<DemoStatement>(db_, statement);
}

bool DemoDatabase::in_transaction() const {
    // SQLite switches autocommit off at BEGIN and back on when the transaction ends.
    return sqlite3_get_autocommit(db_) == 0;
}

std::string DemoDatabase::rewrite_resource_references(const std::string& sql) const {
    // A three-part name p.s.r that names a demo table becomes that table's quoted name, so
    // statements written against the engine's resources run on the demo data.
    const auto tokens = tokenize(sql);
    std::string rewritten;
    std::size_t copied = 0;
    // A reference spans five tokens, three names and two dots. Adding to i rather than subtracting
    // from the size avoids unsigned wraparound on short input.
    for (std::size_t i = 0; i + 4 < tokens.size(); ++i) {
        const Token& p = tokens[i];
        const Token& s = tokens[i + 2];
        const Token& r = tokens[i + 4];
        if (!p.is_name() || tokens[i + 1].kind != Token::Kind::Dot || !s.is_name() ||
            tokens[i + 3].kind != Token::Kind::Dot || !r.is_name()) {
            continue;
        }
        if (i > 0 && tokens[i - 1].kind == Token::Kind::Dot) {
            continue;  // part of a longer name
        }
        const std::string path = p.text + "." + s.text + "." + r.text;
        if (!table_names_.contains(path)) {
            continue;
        }
        // Copies the untouched text since the last replacement. In SELECT * FROM a.b.c the name
        // covers offsets 14 to 19: the first 14 characters are copied, the quoted name follows,
        // and copied becomes 19.
        rewritten.append(sql, copied, p.begin - copied);
        rewritten += quote_identifier(path);
        copied = r.end;
        // With the loop's own increment this moves to the token just after r.
        i += 4;
    }
    rewritten.append(sql, copied, std::string::npos);
    return rewritten;
}

}  // namespace vorlane::double_engine
