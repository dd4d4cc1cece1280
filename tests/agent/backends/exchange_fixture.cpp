/*
 * Builds a real backend from settings and the fixture's secret store, then sends one fixed
 * question through it and blocks for the reply. A test scripts the server double, calls backend()
 * for a client and passes that to ask(). The runtime, secrets and extra certificate are fixture
 * members, so what a test sets there applies to the backends it builds afterwards.
 */
#include "exchange_fixture.hpp"

namespace vorlane::backends_test {

std::shared_ptr<ModelBackend> ExchangeTest::backend(core::BackendKind kind,
                                                    const std::string& base_url,
                                                    std::optional<std::string> key,
                                                    std::string model,
                                                    agent::backends::BackendLimits limits) {
    const auto name = core::api_key_name(kind);
    // One test may build several backends from the same store, so an absent key removes what an
    // earlier call left behind.
    if (key)
        EXPECT_TRUE(secrets_.set(*name, *key));
    else
        EXPECT_TRUE(secrets_.remove(*name));
    core::InferenceSettings settings;
    settings.kind = kind;
    settings.model = std::move(model);
    settings.base_url = base_url;
    auto made = agent::backends::build_backend(settings, secrets_,
                                               {runtime_.executor(), limits, extra_ca_});
    if (!made) {
        ADD_FAILURE() << "the backend could not be made";
        return nullptr;
    }
    return *made;
}

Result<ModelReply, InferenceError> ExchangeTest::ask(const std::shared_ptr<ModelBackend>& backend,
                                                     const std::string& question) {
    const std::string system = "You are terse.";
    const std::vector<ChatMessage> messages = {agent::backends::UserMessage{question}};
    const std::vector<ToolSpec> tools = {
        {"run_sql", "Runs SQL", nlohmann::json::parse(R"({"type":"object"})"), false}};
    return vorlane::testing::run_on(runtime_,
                                    backend->send(BackendRequest{system, messages, tools}));
}

}  // namespace vorlane::backends_test
