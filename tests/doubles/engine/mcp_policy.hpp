// The engine's safety policy for the assistant's tool calls: the class of a statement, what the
// safety mode makes of it, and the decision words the audit records.
#pragma once

#include <string>

namespace vorlane::double_engine {

// The audit's decision words, as the engine writes them.
namespace decision {
inline constexpr const char* kAllow = "allow";
inline constexpr const char* kAccepted = "needs_approval_accepted";
inline constexpr const char* kDeclined = "needs_approval_declined";
inline constexpr const char* kCancelled = "needs_approval_cancelled";
inline constexpr const char* kUnavailable = "needs_approval_unavailable";
inline constexpr const char* kRefused = "refuse_immediate";
}  // namespace decision

// The classes of what a call does: "select" (reading statements: SELECT, SHOW, DESCRIBE, EXPLAIN,
// REGISTRY LIST), "insert", "update", "delete", "exec", "ddl" (CREATE, ALTER, DROP), "registry"
// (REGISTRY PULL), "other"; "metadata" for tools that only look something up. A statement that
// starts with WITH takes the class of what it does: its main statement's, or, when that only
// reads, that of the first common table expression that changes data.
inline constexpr const char* kMetadataClass = "metadata";
std::string query_class(const std::string& sql);

// What a tool may do with a statement of its class.
enum class ToolRole {
    Lookup,    // answers from the engine's metadata; never changes anything
    Validate,  // checks a reading statement without running it
    Read,      // runs reading statements only
    Change,    // runs statements that change something
};

struct Verdict {
    enum class Gate { Run, Ask, Refuse };
    Gate gate = Gate::Run;
    std::string refusal;  // the tool's error text when refused
};

// Whether `tool` (of `role`) may run a statement of `query_class` under the safety `mode`, must
// ask the operator first, or is refused at once.
Verdict judge(const std::string& tool, ToolRole role, const std::string& mode,
              const std::string& query_class);

}  // namespace vorlane::double_engine
