// Runs inside a private D-Bus session with a fresh, unlocked gnome-keyring (run_with_keyring.sh).
#include "app/keychain_secret_store.hpp"

#include "secret_store_contract.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace vorlane::app;
using vorlane::testing::SecretStoreContract;
using vorlane::testing::StoreFactory;

// Runs the shared contract tests against the keychain store; the factory makes a new store object
// on each call.
INSTANTIATE_TEST_SUITE_P(SecretService, SecretStoreContract,
                         ::testing::Values(StoreFactory{
                             "SecretService",
                             [] { return std::make_shared<KeychainSecretStore>(); }}),
                         vorlane::testing::factory_name);

namespace {

// What another client of the Secret Service finds under the service and account attributes.
std::string lookup_with_secret_tool(const std::string& account) {
    // Standard error is discarded, so a failed lookup shows up only as empty output.
    const std::string command =
        "secret-tool lookup service io.vorlane.workbench account '" + account + "' 2>/dev/null";
    // The deleter closes the stream with pclose, which also waits for the command; unique_ptr
    // skips it when popen returned null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[256];
    // A null pipe skips the loop and gives an empty string, the same result as an entry that does
    // not exist.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

}  // namespace

TEST(SecretServiceStore, VaultOpensInTheTestSession) {
    auto opened = open_credential_vault();
    ASSERT_TRUE(opened) << opened.error();
    const auto chosen = choose_secret_store();
    EXPECT_TRUE(chosen.keychain_available);
    // The cast tells the keychain store apart from a fallback behind the same interface.
    EXPECT_NE(std::dynamic_pointer_cast<KeychainSecretStore>(chosen.store), nullptr);
}

// Reads the entry back through a separate program, so the test fails if the store is consistent
// with itself but uses other attributes. The empty lookup after the removal counts because the
// same lookup found the value before.
TEST(SecretServiceStore, EntriesUseTheServiceAndTheKeyAsAccount) {
    KeychainSecretStore store;
    const std::string key = "inference.anthropic.api_key";
    ASSERT_TRUE(store.set(key, "sk-visible-to-other-clients"));
    EXPECT_EQ(lookup_with_secret_tool(key), "sk-visible-to-other-clients");
    ASSERT_TRUE(store.remove(key));
    EXPECT_EQ(lookup_with_secret_tool(key), "");
}
