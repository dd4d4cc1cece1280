#pragma once

#include "core/secret_store.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vorlane::testing {

// What every SecretStore must do, run against each implementation. A binary instantiates the
// suite with a factory for its store:
//   INSTANTIATE_TEST_SUITE_P(Memory, SecretStoreContract, ::testing::Values(StoreFactory{...}));
struct StoreFactory {
    std::string name;
    std::function<std::shared_ptr<core::SecretStore>()> make;
};

class SecretStoreContract : public ::testing::TestWithParam<StoreFactory> {
  protected:
    void SetUp() override { store = GetParam().make(); }

    // A key name no other case uses, so cases may share one vault.
    std::string unique_key(std::string_view what) const;

    std::shared_ptr<core::SecretStore> store;
};

inline std::string factory_name(const ::testing::TestParamInfo<StoreFactory>& info) {
    return info.param.name;
}

}  // namespace vorlane::testing
