// The statement splitter on any text.
//
// Invariants: the statements lie in the text in order, without overlap and without white space at
// their ends; what lies between them holds no statement; each statement read alone is that one
// statement; the texts split_statements gives are the text at those places.

#include <string>

#include "core/white_space.hpp"
#include "query/statement_splitter.hpp"
#include "support/fuzz_support.hpp"

using namespace vorlane::query;
using vorlane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sql = vorlane::fuzz::as_text(data, size);
    const auto spans = statement_spans(sql);
    const auto statements = split_statements(sql);
    require(statements.size() == spans.size(), "one text per statement");
    std::size_t end_of_last = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto& span = spans[i];
        require(span.length > 0 && span.offset >= end_of_last &&
                    span.offset + span.length <= sql.size(),
                "statements lie in the text in order");
        const auto text = sql.substr(span.offset, span.length);
        require(statements[i] == text, "a statement is the text at its place");
        require(vorlane::core::trim_white_space(text) == text,
                "a statement has no white space at its ends");
        require(statement_spans(sql.substr(end_of_last, span.offset - end_of_last)).empty(),
                "no statement lies between two statements");
        const auto alone = statement_spans(text);
        require(alone.size() == 1 && alone[0] == (StatementSpan{0, text.size()}),
                "a statement read alone is itself");
        end_of_last = span.offset + span.length;
    }
    require(statement_spans(sql.substr(end_of_last)).empty(),
            "no statement lies after the last one");
    return 0;
}
