/*
 * Walks an SQL text once, front to back, with a small state machine that tracks whether it is in
 * plain text, quotes or a comment. A semicolon in plain text ends a piece, and the piece becomes a
 * statement if something besides white space and comments was seen in it. Statements are recorded
 * as offsets into the caller's text, and split_statements copies those ranges into strings. A
 * Splitter serves one text, since split() moves its result out.
 */
#include "query/statement_splitter.hpp"

#include "core/white_space.hpp"

namespace vorlane::query {

namespace {

enum class SplitState { normal, single_quoted, double_quoted, line_comment, block_comment };

// Every character the state machine looks at is ASCII, and UTF-8 never uses ASCII bytes inside a
// longer sequence, so the text can be walked byte by byte; only white space needs whole characters.
class Splitter {
  public:
    explicit Splitter(std::string_view sql) : sql_(sql) {}

    std::vector<StatementSpan> split() {
        while (pos_ < sql_.size())
            step();
        // The last statement needs no semicolon. An unclosed quote or block comment also ends
        // here, with its text kept in the piece.
        end_piece(sql_.size());
        return std::move(statements_);
    }

  private:
    bool next_is(char c) const { return pos_ + 1 < sql_.size() && sql_[pos_ + 1] == c; }

    void end_piece(std::size_t end) {
        if (has_content_) {
            // The offset is the distance between two data pointers, so the trimmed view must still
            // point into sql_. In "a; b " the second piece starts at 2 and gives offset 3, length
            // 1.
            const auto statement =
                core::trim_white_space(sql_.substr(piece_start_, end - piece_start_));
            statements_.push_back(
                {static_cast<std::size_t>(statement.data() - sql_.data()), statement.size()});
        }
        has_content_ = false;
    }

    void step() {
        const char c = sql_[pos_];
        switch (state_) {
            case SplitState::normal:
                return step_normal(c);
            case SplitState::single_quoted:
                return step_quoted(c, '\'');
            case SplitState::double_quoted:
                return step_quoted(c, '"');
            case SplitState::line_comment:
                if (c == '\n')
                    state_ = SplitState::normal;
                ++pos_;
                return;
            case SplitState::block_comment:
                if (c == '*' && next_is('/')) {
                    state_ = SplitState::normal;
                    pos_ += 2;
                    return;
                }
                ++pos_;
                return;
        }
    }

    void step_normal(char c) {
        if (c == ';') {
            end_piece(pos_);
            // Both positions move past the semicolon, so it belongs to neither statement.
            piece_start_ = ++pos_;
            return;
        }
        if ((c == '-' && next_is('-')) || (c == '/' && next_is('*'))) {
            state_ = c == '-' ? SplitState::line_comment : SplitState::block_comment;
            pos_ += 2;
            return;
        }
        if (const std::size_t space = core::white_space_length_at(sql_, pos_)) {
            pos_ += space;
            return;
        }
        if (c == '\'')
            state_ = SplitState::single_quoted;
        else if (c == '"')
            state_ = SplitState::double_quoted;
        // An opening quote counts as content too, so a piece holding just '' is a statement.
        has_content_ = true;
        ++pos_;
    }

    void step_quoted(char c, char quote) {
        if (c == quote) {
            // A doubled quote stands for one quote inside the text, so the state does not change:
            // in 'it''s; ok' the semicolon is still quoted.
            if (next_is(quote)) {
                pos_ += 2;
                return;
            }
            state_ = SplitState::normal;
        }
        ++pos_;
    }

    std::string_view sql_;
    std::size_t pos_ = 0;
    // Where the current piece began: just after the last statement boundary.
    std::size_t piece_start_ = 0;
    // Whether the piece holds anything besides white space and comments.
    bool has_content_ = false;
    SplitState state_ = SplitState::normal;
    std::vector<StatementSpan> statements_;
};

}  // namespace

std::vector<std::string> split_statements(std::string_view sql) {
    std::vector<std::string> statements;
    for (const auto& span : statement_spans(sql))
        statements.emplace_back(sql.substr(span.offset, span.length));
    return statements;
}

std::vector<StatementSpan> statement_spans(std::string_view sql) {
    return Splitter(sql).split();
}

}  // namespace vorlane::query
