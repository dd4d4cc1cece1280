/*
 * Runs the shared contract for secret stores against the in-memory store and checks the names
 * under which API keys are kept. The contract's tests come from the included header and get their
 * store from a factory.
 */
#include "core/secret_store.hpp"

#include "secret_store_contract.hpp"

#include <gtest/gtest.h>

using namespace vorlane::core;
using vorlane::testing::SecretStoreContract;
using vorlane::testing::StoreFactory;

INSTANTIATE_TEST_SUITE_P(Memory, SecretStoreContract,
                         ::testing::Values(StoreFactory{
                             "Memory", [] { return std::make_shared<MemorySecretStore>(); }}),
                         vorlane::testing::factory_name);

TEST(ApiKeyName, OnlyTheModelApisHaveOne) {
    EXPECT_EQ(api_key_name(BackendKind::Gemini), "inference.gemini.api_key");
    EXPECT_EQ(api_key_name(BackendKind::Anthropic), "inference.anthropic.api_key");
    EXPECT_EQ(api_key_name(BackendKind::OpenaiCompatible), "inference.openai_compatible.api_key");
    // This backend has no key name, so callers must handle an empty result.
    EXPECT_EQ(api_key_name(BackendKind::GithubCopilot), std::nullopt);
}
