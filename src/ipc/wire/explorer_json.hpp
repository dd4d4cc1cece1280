#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/explorer_records.hpp"

// The page's JSON of the explorer's registry records: one array of records, keys in field order.
namespace vorlane::ipc::wire {

nlohmann::ordered_json explorer_json(const std::vector<ProviderVersion>& providers);
nlohmann::ordered_json explorer_json(const std::vector<ServiceInfo>& services);
nlohmann::ordered_json explorer_json(const std::vector<ResourceInfo>& resources);
nlohmann::ordered_json explorer_json(const std::vector<MethodInfo>& methods);
nlohmann::ordered_json explorer_json(const std::vector<FieldInfo>& fields);
nlohmann::ordered_json explorer_json(const std::vector<MethodFieldInfo>& fields);

}  // namespace vorlane::ipc::wire
