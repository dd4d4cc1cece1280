#pragma once

#include <nlohmann/json.hpp>

#include "core/activity.hpp"

namespace vorlane::ipc::wire {

// {"operator": [...], "agent": [...]}, records in their fixed key order; history entries as the
// history file holds them.
nlohmann::ordered_json audit_entry_json(const core::AuditEntry& entry);
nlohmann::ordered_json activity_list_json(const core::ActivityList& list);

}  // namespace vorlane::ipc::wire
