#pragma once

#include <optional>
#include <string>

#include "core/settings.hpp"

namespace vorlane::agent::runtime {

// What a delegated session is opened with.
struct DelegateOptions {
    std::optional<std::string> model;    // the model setting trimmed; absent when blank
    std::optional<std::string> program;  // the CLI's location as stored; absent: PATH is searched
    bool info_only = false;              // true only for the agent-information command
    bool subagents = false;
    friend bool operator==(const DelegateOptions&, const DelegateOptions&) = default;
};

// The options of a delegated turn, from the chat settings.
DelegateOptions delegate_options(const core::InferenceSettings& inference);

}  // namespace vorlane::agent::runtime
