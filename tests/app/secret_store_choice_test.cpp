/*
 * Checks that the choice of secret store falls back to one in memory when no session bus can be
 * reached, and that each such store keeps its own values.
 */
#include "app/keychain_secret_store.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorlane::app;
using vorlane::core::MemorySecretStore;

TEST(ChooseSecretStore, FallsBackToMemoryWithoutASessionBus) {
    vorlane::testing::TempFolder empty_runtime;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", empty_runtime.path().c_str(), 1);
    EXPECT_FALSE(open_credential_vault());
    const auto chosen = choose_secret_store();
    EXPECT_FALSE(chosen.keychain_available);
    ASSERT_NE(std::dynamic_pointer_cast<MemorySecretStore>(chosen.store), nullptr);
    // Values survive between uses of the same store, but a new store starts empty.
    ASSERT_TRUE(chosen.store->set("inference.gemini.api_key", "k"));
    EXPECT_EQ(*chosen.store->get("inference.gemini.api_key"), "k");
    // The first dereference unwraps the result of the call, the second value is the optional:
    // nullopt means the read worked but the key is absent.
    EXPECT_EQ(*choose_secret_store().store->get("inference.gemini.api_key"), std::nullopt);
}
