#include "agent/delegate/json_lookup.hpp"
#include "agent/delegate/session_opening.hpp"

namespace vorlane::agent::delegate {

std::vector<DelegateModel> read_available_models(const nlohmann::json& result) {
    std::vector<DelegateModel> models;
    const auto* list = find_at(result, "/models/availableModels");
    if (list == nullptr || !list->is_array())
        return models;
    for (const auto& element : *list) {
        if (auto model = read_delegate_model(element))
            models.push_back(std::move(*model));
    }
    return models;
}

std::optional<DelegateModel> read_delegate_model(const nlohmann::json& element) {
    auto id = string_member(element, "modelId");
    if (!id || id->empty())
        return std::nullopt;
    return DelegateModel{std::move(*id), string_member(element, "name").value_or(""),
                         string_member(element, "description").value_or(""),
                         string_at(element, "/_meta/copilotUsage")};
}

}  // namespace vorlane::agent::delegate
