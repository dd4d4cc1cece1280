#include "mcp_policy.hpp"

#include <cctype>
#include <string_view>
#include <vector>

#include "statement_text.hpp"

namespace vorlane::double_engine {

namespace {

// The statement's first two words, in lower case.
std::vector<std::string> leading_words(const std::string& sql) {
    const std::string text = significant_text(sql);
    std::vector<std::string> words;
    std::size_t i = 0;
    while (words.size() < 2) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        std::string word;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++]))));
        }
        if (word.empty()) {
            break;
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Reads the parts of a WITH clause: words, quoted names, parenthesised groups, commas; blanks and
// comments between them are passed over.
class ClauseReader {
  public:
    explicit ClauseReader(std::string_view text) : text_(text) {}

    // The next word in lower case, or "" (and nothing read) when a word does not come next.
    std::string word() {
        skip_blanks();
        std::string found;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
            found.push_back(
                static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_++]))));
        }
        return found;
    }
    // A name, bare or quoted; false when none comes next.
    bool name() {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == '"') {
            at_ = skip_token(text_, at_);
            return true;
        }
        return !word().empty();
    }
    // Reads `c` when it comes next.
    bool take(char c) {
        skip_blanks();
        if (at_ >= text_.size() || text_[at_] != c) {
            return false;
        }
        ++at_;
        return true;
    }
    // After an opening parenthesis: the text up to the matching one, which is read too.
    std::string_view group() {
        const std::size_t start = at_;
        for (int depth = 1; at_ < text_.size();) {
            const char c = text_[at_];
            if (c == ')' && --depth == 0) {
                return text_.substr(start, at_++ - start);
            }
            depth += c == '(' ? 1 : 0;
            at_ = skip_token(text_, at_);
        }
        return text_.substr(start);
    }
    std::string_view rest() const { return text_.substr(at_); }
    // Looks ahead without reading.
    std::string peek_word() {
        const std::size_t start = at_;
        std::string found = word();
        at_ = start;
        return found;
    }

  private:
    void skip_blanks() {
        while (at_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
                ++at_;
            } else if (text_.substr(at_, 2) == "--" || text_.substr(at_, 2) == "/*") {
                at_ = skip_token(text_, at_);
            } else {
                break;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Deeper nesting of WITH inside WITH is classed "other" rather than followed.
constexpr int kMaxWithDepth = 32;

std::string statement_class(std::string_view sql, int depth);

// A statement that starts with WITH does what its main statement does; when that only reads, a
// common table expression that changes data (WITH d AS (DELETE ... RETURNING *) SELECT ...) makes
// it a change all the same.
std::string with_class(std::string_view sql, int depth) {
    ClauseReader reader(sql);
    reader.word();  // WITH
    if (reader.peek_word() == "recursive") {
        reader.word();
    }
    std::string changed;
    do {
        if (!reader.name()) {
            return "other";
        }
        if (reader.take('(')) {
            reader.group();  // the column names
        }
        if (reader.word() != "as") {
            return "other";
        }
        std::string word = reader.peek_word();
        if (word == "not") {
            reader.word();
            word = reader.peek_word();
        }
        if (word == "materialized") {
            reader.word();
        }
        if (!reader.take('(')) {
            return "other";
        }
        const std::string body = statement_class(reader.group(), depth + 1);
        if (changed.empty() && body != "select") {
            changed = body;
        }
    } while (reader.take(','));
    const std::string main = statement_class(reader.rest(), depth + 1);
    return main == "select" && !changed.empty() ? changed : main;
}

std::string statement_class(std::string_view sql, int depth) {
    const auto words = leading_words(std::string(sql));
    const std::string first = words.empty() ? "" : words[0];
    if (first == "with") {
        return depth < kMaxWithDepth ? with_class(significant_text(sql), depth) : "other";
    }
    if (first == "registry") {
        return words.size() > 1 && words[1] == "pull" ? "registry" : "select";
    }
    if (first == "select" || first == "show" || first == "describe" || first == "desc" ||
        first == "explain") {
        return "select";
    }
    if (first == "insert" || first == "update" || first == "delete" || first == "exec") {
        return first;
    }
    if (first == "create" || first == "alter" || first == "drop") {
        return "ddl";
    }
    return "other";
}

bool needs_approval(const std::string& mode, const std::string& query_class) {
    if (mode == "safe") {
        return query_class != "select";
    }
    if (mode == "delete_safe") {
        return query_class == "delete" || query_class == "exec" || query_class == "ddl" ||
               query_class == "other";
    }
    return false;
}

}  // namespace

std::string query_class(const std::string& sql) {
    return statement_class(sql, 0);
}

Verdict judge(const std::string& tool, ToolRole role, const std::string& mode,
              const std::string& query_class) {
    using Gate = Verdict::Gate;
    switch (role) {
        case ToolRole::Lookup:
            return {};
        case ToolRole::Validate:
        case ToolRole::Read:
            if (query_class != "select") {
                return {Gate::Refuse, tool +
                                          " takes reading statements only (SELECT, SHOW, "
                                          "DESCRIBE). Use run_mutation_query for statements that "
                                          "change something."};
            }
            return {};
        case ToolRole::Change:
            break;
    }
    if (query_class == "select") {
        return {Gate::Refuse,
                tool + " runs statements that change something. Use run_select_query to read."};
    }
    if (mode == "read_only") {
        return {Gate::Refuse, "The read_only safety mode allows reading statements only. This " +
                                  query_class + " statement was not run."};
    }
    if (needs_approval(mode, query_class)) {
        return {Gate::Ask, {}};
    }
    return {};
}

}  // namespace vorlane::double_engine
