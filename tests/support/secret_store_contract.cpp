#include "secret_store_contract.hpp"

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vorlane::testing {

std::string SecretStoreContract::unique_key(std::string_view what) const {
    static std::atomic<int> counter{0};
    return "test." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
           std::string(what);
}

namespace {

std::optional<std::string> got(core::SecretStore& store, std::string_view key) {
    auto value = store.get(key);
    EXPECT_TRUE(value) << core::error_text(value.error());
    return value ? *value : std::nullopt;
}

}  // namespace

TEST_P(SecretStoreContract, MissingKeyReadsAsNothingAndDeletesCleanly) {
    const auto key = unique_key("never");
    EXPECT_EQ(got(*store, key), std::nullopt);
    EXPECT_TRUE(store->remove(key));
    EXPECT_EQ(got(*store, key), std::nullopt);
}

TEST_P(SecretStoreContract, SetReplacesAndRemoveDeletes) {
    const auto key = unique_key("replace");
    ASSERT_TRUE(store->set(key, "first"));
    ASSERT_TRUE(store->set(key, "second"));
    EXPECT_EQ(got(*store, key), "second");
    ASSERT_TRUE(store->remove(key));
    EXPECT_EQ(got(*store, key), std::nullopt);
    EXPECT_TRUE(store->remove(key));
}

TEST_P(SecretStoreContract, ValuesComeBackUnchanged) {
    const std::string values[] = {
        "sk-ant-api03-abc_DEF-123",
        "\xC3\xA9l\xC3\xA8ve \xE2\x82\xAC \xF0\x9F\x94\x91 \xE6\x97\xA5\xE6\x9C\xAC",
        " spaces kept ",
        "",
    };
    for (const auto& value : values) {
        const auto key = unique_key("value");
        ASSERT_TRUE(store->set(key, value));
        EXPECT_EQ(got(*store, key), value);
    }
}

TEST_P(SecretStoreContract, KeysAreIndependent) {
    const auto gemini = unique_key("inference.gemini.api_key");
    const auto anthropic = unique_key("inference.anthropic.api_key");
    ASSERT_TRUE(store->set(gemini, "g"));
    ASSERT_TRUE(store->set(anthropic, "a"));
    ASSERT_TRUE(store->remove(gemini));
    EXPECT_EQ(got(*store, gemini), std::nullopt);
    EXPECT_EQ(got(*store, anthropic), "a");
}

TEST_P(SecretStoreContract, ConcurrentCallersEachSeeTheirOwnKey) {
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const auto key = unique_key("thread" + std::to_string(t));
            for (int i = 0; i < 5; ++i) {
                const auto value = std::to_string(t) + ":" + std::to_string(i);
                if (!store->set(key, value) || got(*store, key) != value)
                    ++mismatches;
            }
            (void)store->remove(key);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace vorlane::testing
