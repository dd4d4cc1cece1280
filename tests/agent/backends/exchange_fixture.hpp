#pragma once

// A runtime, a secret store and a model API double for tests that send real requests.

#include "agent/backends/build_backend.hpp"
#include "model_api_server.hpp"
#include "run_on.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorlane::backends_test {

using agent::backends::BackendRequest;
using agent::backends::ChatMessage;
using agent::backends::InferenceError;
using agent::backends::ModelBackend;
using agent::backends::ModelReply;
using agent::backends::ToolSpec;

class ExchangeTest : public ::testing::Test {
  protected:
    ExchangeTest() : runtime_(2, 2) {}

    // The backend of `kind` at `base_url`, with `key` stored for it (none when absent).
    std::shared_ptr<ModelBackend> backend(core::BackendKind kind, const std::string& base_url,
                                          std::optional<std::string> key, std::string model = "m",
                                          agent::backends::BackendLimits limits = {});

    // One request with a one-message conversation and one tool.
    Result<ModelReply, InferenceError> ask(const std::shared_ptr<ModelBackend>& backend,
                                           const std::string& question = "How many rows?");

    testing::TempFolder folder_;
    async::Runtime runtime_;
    core::MemorySecretStore secrets_;
    doubles::ModelApiServer server_;
    std::optional<std::filesystem::path> extra_ca_;
};

}  // namespace vorlane::backends_test
