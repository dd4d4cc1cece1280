/*
 * Encodes lists of explorer records as JSON arrays. Each public explorer_json overload passes its
 * list to the records_json template, where the element type selects the record_json overload that
 * writes one object. A new record type thus needs both a record_json and an explorer_json.
 */
#include "ipc/wire/explorer_json.hpp"

namespace vorlane::ipc::wire {
namespace {

using ordered = nlohmann::ordered_json;

ordered record_json(const ProviderVersion& r) {
    // Two pairs that each begin with a string are read as an object, not as an array of arrays.
    return {{"name", r.name}, {"version", r.version}};
}

ordered record_json(const ServiceInfo& r) {
    return {{"name", r.name}, {"id", r.id}, {"title", r.title}, {"description", r.description}};
}

ordered record_json(const ResourceInfo& r) {
    return {{"name", r.name}, {"id", r.id}, {"description", r.description}};
}

ordered record_json(const MethodInfo& r) {
    return {{"name", r.name},
            {"sqlVerb", r.sql_verb},
            {"requiredParams", r.required_params},
            {"description", r.description}};
}

ordered record_json(const FieldInfo& r) {
    return {{"name", r.name}, {"type", r.type}, {"description", r.description}};
}

// Has the three members of FieldInfo plus "paramType" and "shape".
ordered record_json(const MethodFieldInfo& r) {
    return {{"name", r.name},
            {"type", r.type},
            {"paramType", r.param_type},
            {"shape", r.shape},
            {"description", r.description}};
}

// Ordinary lookup here sees only declarations above, so a new record_json belongs before this
// template.
template <typename Record>
ordered records_json(const std::vector<Record>& records) {
    ordered out = ordered::array();
    for (const auto& record : records)
        out.push_back(record_json(record));
    return out;
}

}  // namespace

ordered explorer_json(const std::vector<ProviderVersion>& providers) {
    return records_json(providers);
}

ordered explorer_json(const std::vector<ServiceInfo>& services) {
    return records_json(services);
}

ordered explorer_json(const std::vector<ResourceInfo>& resources) {
    return records_json(resources);
}

ordered explorer_json(const std::vector<MethodInfo>& methods) {
    return records_json(methods);
}

ordered explorer_json(const std::vector<FieldInfo>& fields) {
    return records_json(fields);
}

// Told apart from the FieldInfo overload by the element type alone.
ordered explorer_json(const std::vector<MethodFieldInfo>& fields) {
    return records_json(fields);
}

}  // namespace vorlane::ipc::wire
