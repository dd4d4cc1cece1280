/*
 * Reads the agent's model list out of a JSON reply, leniently: a missing or non-array list gives
 * an empty result, and an element that cannot be read is skipped, so one bad entry does not lose
 * the others, which keep their order.
 */
#include "agent/delegate/session_opening.hpp"
#include "core/json_lookup.hpp"

namespace vorlane::agent::delegate {

std::vector<DelegateModel> read_available_models(const nlohmann::json& result) {
    std::vector<DelegateModel> models;
    const auto* list = core::find_at(result, "/models/availableModels");
    if (list == nullptr || !list->is_array())
        return models;
    for (const auto& element : *list) {
        if (auto model = read_delegate_model(element))
            models.push_back(std::move(*model));
    }
    return models;
}

std::optional<DelegateModel> read_delegate_model(const nlohmann::json& element) {
    const auto* id = core::string_member(element, "modelId");
    // The id is the one required member; a missing name or description becomes an empty string
    // instead of rejecting the model.
    if (id == nullptr || id->empty())
        return std::nullopt;
    const auto* name = core::string_member(element, "name");
    const auto* description = core::string_member(element, "description");
    return DelegateModel{*id, name != nullptr ? *name : std::string(),
                         description != nullptr ? *description : std::string(),
                         core::copy_of(core::string_at(element, "/_meta/copilotUsage"))};
}

}  // namespace vorlane::agent::delegate
