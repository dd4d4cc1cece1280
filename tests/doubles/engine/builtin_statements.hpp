// The engine's own statements: SHOW VERSION and the registry statements.
#pragma once

#include <optional>
#include <string>

#include "registry.hpp"
#include "result_set.hpp"

namespace vorlane::double_engine {

// Returns the answer to `significant_sql` when it is one of the engine's own statements (SHOW,
// DESCRIBE, REGISTRY), or none when it is ordinary SQL. A malformed SHOW, DESCRIBE or REGISTRY
// statement answers a syntax error (42601). `version` is what SHOW VERSION reports.
std::optional<StatementAnswer> answer_builtin(const std::string& significant_sql,
                                              Registry& registry, const std::string& version);

}  // namespace vorlane::double_engine
