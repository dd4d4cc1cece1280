#include "mcp_policy.hpp"

#include <cctype>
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
    const auto words = leading_words(sql);
    const std::string first = words.empty() ? "" : words[0];
    if (first == "registry") {
        return words.size() > 1 && words[1] == "pull" ? "registry" : "select";
    }
    if (first == "select" || first == "show" || first == "describe" || first == "desc" ||
        first == "with" || first == "explain") {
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
