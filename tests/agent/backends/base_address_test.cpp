// Where a model backend sends its requests, and the base addresses it refuses to send a key to.
#include "agent/backends/base_address.hpp"

#include <gtest/gtest.h>

using namespace vorlane;
using core::BackendKind;

namespace {

core::InferenceSettings settings(BackendKind kind, std::optional<std::string> base_url) {
    core::InferenceSettings made;
    made.kind = kind;
    made.base_url = std::move(base_url);
    return made;
}

TEST(PlainHttpRefusal, PlainHttpIsRefusedForEveryHostButThisMachine) {
    // A refusal names the host in lower case and without its port, but keeps the brackets of an
    // IPv6 address. Blanks around the address, an upper-case scheme and trailing slashes do not
    // hide plain http. All of 127.x.x.x counts as this machine, hence 127.9.8.7. An unset address,
    // text that is no address, and a GithubCopilot address are not refused by this check.
    const struct {
        BackendKind kind;
        std::optional<std::string> base_url;
        std::optional<std::string> host;  // named in the refusal; none: allowed
    } cases[] = {
        {BackendKind::OpenaiCompatible, "http://models.example.com/v1", "models.example.com"},
        {BackendKind::Anthropic, "  HTTP://Models.Example.COM// ", "models.example.com"},
        {BackendKind::Gemini, "http://10.0.0.5:8080", "10.0.0.5"},
        {BackendKind::OpenaiCompatible, "http://[fe80::1]:11434/v1", "[fe80::1]"},
        {BackendKind::OpenaiCompatible, "http://127.0.0.1:11434/v1", std::nullopt},
        {BackendKind::OpenaiCompatible, "http://127.9.8.7", std::nullopt},
        {BackendKind::OpenaiCompatible, "http://localhost:11434/v1", std::nullopt},
        {BackendKind::OpenaiCompatible, "http://[::1]:11434/v1", std::nullopt},
        {BackendKind::Anthropic, "https://models.example.com", std::nullopt},
        {BackendKind::Gemini, std::nullopt, std::nullopt},
        {BackendKind::OpenaiCompatible, "not an address", std::nullopt},
        {BackendKind::GithubCopilot, "http://models.example.com", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto refusal = agent::backends::plain_http_refusal(settings(c.kind, c.base_url));
        // A row without a host expects no refusal, and must skip the comparison below, which
        // dereferences the host.
        if (!c.host) {
            EXPECT_EQ(refusal, std::nullopt) << c.base_url.value_or("(none)");
            continue;
        }
        // The whole sentence is compared, so a change to its wording has to be made here too.
        EXPECT_EQ(refusal, "Plain http is used only for a server on this machine; use https for " +
                               *c.host + ".");
    }
}

}  // namespace
