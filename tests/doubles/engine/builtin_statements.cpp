/*
 * Matches a statement against the engine's own grammar by tokenizing it once and reading the
 * tokens from the left with a cursor. The first keyword selects a helper, which receives the same
 * cursor and so starts just after that keyword. The helper reads its optional words and dotted
 * path, requires that no tokens are left over, and passes the names to the registry. A statement
 * that opens with one of the three keywords but fits no form ends in the shared 42601 error, so it
 * does not go back to the caller as ordinary SQL.
 */
#include "builtin_statements.hpp"

#include <vector>

#include "sql_tokens.hpp"

namespace vorlane::double_engine {

namespace {

// Reads tokens left to right; every `take_*` either consumes and succeeds or leaves the
// position alone and fails.
class Cursor {
  public:
    explicit Cursor(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool take_keyword(const char* keyword) {
        if (at_end() || !tokens_[position_].is_keyword(keyword)) {
            return false;
        }
        ++position_;
        return true;
    }

    // Reads exactly `count` names joined by dots.
    std::optional<std::vector<std::string>> take_path(std::size_t count) {
        // Kept because a failure can come late: take_path(3) on a.b has consumed both names and
        // the dot before it misses the second dot, and has to put them all back.
        const std::size_t start = position_;
        std::vector<std::string> names;
        while (names.size() < count) {
            if (!names.empty()) {
                if (at_end() || tokens_[position_].kind != Token::Kind::Dot) {
                    position_ = start;
                    return std::nullopt;
                }
                ++position_;
            }
            if (at_end() || !tokens_[position_].is_name()) {
                position_ = start;
                return std::nullopt;
            }
            names.push_back(tokens_[position_++].text);
        }
        return names;
    }

    // Reads a version: a quoted string, or words and dots written without blanks between them.
    std::optional<std::string> take_version() {
        if (at_end()) {
            return std::nullopt;
        }
        if (tokens_[position_].kind == Token::Kind::String) {
            return tokens_[position_++].text;
        }
        std::string version;
        std::size_t i = position_;
        // Blanks are detected from source offsets: a token joins only if it begins where the
        // previous one ended. The first token is exempt, since it has no predecessor in the
        // version. A gap ends the version, and the tokens after it make the caller's at_end()
        // check fail.
        while (i < tokens_.size() &&
               (tokens_[i].kind == Token::Kind::Word || tokens_[i].kind == Token::Kind::Dot) &&
               (i == position_ || tokens_[i].begin == tokens_[i - 1].end)) {
            version += tokens_[i++].text;
        }
        // The next token was neither a word nor a dot. position_ has not moved yet, so there is
        // nothing to restore.
        if (version.empty()) {
            return std::nullopt;
        }
        position_ = i;
        return version;
    }

    bool at_end() const { return position_ >= tokens_.size(); }

  private:
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
};

StatementAnswer syntax_error(const char* statement) {
    return StatementError{"42601", std::string("syntax error in ") + statement + " statement",
                          std::nullopt};
}

std::optional<StatementAnswer> answer_show(Cursor& cursor, Registry& registry,
                                           const std::string& version) {
    if (cursor.take_keyword("VERSION") && cursor.at_end()) {
        return ResultSet{{"version"}, {{version}}, ""};
    }
    if (cursor.take_keyword("PROVIDERS") && cursor.at_end()) {
        return registry.show_providers();
    }
    const bool extended = cursor.take_keyword("EXTENDED");
    // The path length follows the depth of what is listed: SERVICES IN p, RESOURCES IN p.s,
    // METHODS IN p.s.r. With SERVICES IN p.s the path read stops after p, at_end() is false, and
    // the statement falls through to the syntax error.
    if (cursor.take_keyword("SERVICES") && cursor.take_keyword("IN")) {
        if (auto path = cursor.take_path(1); path && cursor.at_end()) {
            return registry.show_services((*path)[0], extended);
        }
    } else if (cursor.take_keyword("RESOURCES") && cursor.take_keyword("IN")) {
        if (auto path = cursor.take_path(2); path && cursor.at_end()) {
            return registry.show_resources((*path)[0], (*path)[1], extended);
        }
    } else if (cursor.take_keyword("METHODS") && cursor.take_keyword("IN")) {
        if (auto path = cursor.take_path(3); path && cursor.at_end()) {
            return registry.show_methods((*path)[0], (*path)[1], (*path)[2], extended);
        }
    }
    return syntax_error("SHOW");
}

StatementAnswer answer_describe(Cursor& cursor, Registry& registry) {
    if (cursor.take_keyword("METHOD")) {
        // EXTENDED comes after METHOD here but directly after DESCRIBE in the other form, so each
        // branch reads it for itself.
        const bool extended = cursor.take_keyword("EXTENDED");
        if (auto path = cursor.take_path(4); path && cursor.at_end()) {
            const auto& p = *path;
            return registry.describe_method(p[0], p[1], p[2], p[3], extended);
        }
        // Must return here: the failed take_path(4) has put the cursor back at the first name, so
        // falling through would accept DESCRIBE METHOD p.s.r as a three-name resource.
        return syntax_error("DESCRIBE METHOD");
    }
    const bool extended = cursor.take_keyword("EXTENDED");
    if (auto path = cursor.take_path(3); path && cursor.at_end()) {
        return registry.describe_resource((*path)[0], (*path)[1], (*path)[2], extended);
    }
    return syntax_error("DESCRIBE");
}

StatementAnswer answer_registry(Cursor& cursor, Registry& registry) {
    if (cursor.take_keyword("LIST")) {
        if (cursor.at_end()) {
            return registry.list_remote(std::nullopt);
        }
        if (auto path = cursor.take_path(1); path && cursor.at_end()) {
            return registry.list_remote((*path)[0]);
        }
    } else if (cursor.take_keyword("PULL")) {
        // PULL p hands the registry no version, while PULL p followed by a version hands over that
        // text; anything after the version is a syntax error.
        if (auto path = cursor.take_path(1)) {
            if (cursor.at_end()) {
                return registry.pull((*path)[0], std::nullopt);
            }
            if (auto version = cursor.take_version(); version && cursor.at_end()) {
                return registry.pull((*path)[0], *version);
            }
        }
    }
    return syntax_error("REGISTRY");
}

}  // namespace

std::optional<StatementAnswer> answer_builtin(const std::string& significant_sql,
                                              Registry& registry, const std::string& version) {
    Cursor cursor(tokenize(significant_sql));
    if (cursor.take_keyword("SHOW")) {
        return answer_show(cursor, registry, version);
    }
    if (cursor.take_keyword("DESCRIBE")) {
        return answer_describe(cursor, registry);
    }
    if (cursor.take_keyword("REGISTRY")) {
        return answer_registry(cursor, registry);
    }
    // An empty token list also ends here, since take_keyword fails at the end of the tokens.
    return std::nullopt;
}

}  // namespace vorlane::double_engine
