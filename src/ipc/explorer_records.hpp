#pragma once

#include <string>
#include <vector>

// What the explorer's registry commands answer: one record per row of a registry statement, each
// text empty where the engine left the column out or the cell null.
namespace vorlane::ipc {

struct ProviderVersion {
    std::string name;
    std::string version;
};

struct ServiceInfo {
    std::string name;
    std::string id;
    std::string title;
    std::string description;
};

struct ResourceInfo {
    std::string name;
    std::string id;
    std::string description;
};

struct MethodInfo {
    std::string name;
    std::string sql_verb;
    std::vector<std::string> required_params;  // cut at commas (split_list)
    std::string description;
};

struct FieldInfo {
    std::string name;
    std::string type;
    std::string description;
};

struct MethodFieldInfo {
    std::string name;
    std::string type;
    std::string param_type;
    std::string shape;
    std::string description;
};

}  // namespace vorlane::ipc
