// The stores' capped GET against the HTTPS file double.
#include "downloads/capped_get.hpp"
#include "downloads/store_clients.hpp"

#include "async/race.hpp"
#include "https_file_server.hpp"
#include "run_on.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

namespace vorlane::downloads {
namespace {

using doubles::Reply;
using namespace std::chrono_literals;

// Fetches paths from a local HTTPS server through the stores' own clients and checks which answers
// yield a body. The bytes and text helpers each build a fresh client, run the fetch coroutine to
// its end on the runtime and return an optional, where nullopt means that no usable body came
// back. Bytes use the icon store's options unless told otherwise, and text uses the library
// store's. Replies must be registered before the fetch, and the server's request records are read
// afterwards.
class CappedGetTest : public ::testing::Test {
  protected:
    CappedGetTest() : runtime_(2, 2), server_(folder_.path()) {}

    std::optional<http::Client> client(http::ClientOptions options) {
        return make_store_client(std::move(options), server_.ca_file(), runtime_.executor());
    }
    std::optional<std::string> bytes(const std::string& path, std::uint64_t cap,
                                     http::ClientOptions options = icon_store_client_options()) {
        return vorlane::testing::run_on(
            runtime_, fetch_bytes(client(std::move(options)), server_.base_url() + path, cap));
    }
    std::optional<std::string> text(const std::string& path, std::uint64_t cap) {
        return vorlane::testing::run_on(runtime_, fetch_text(client(library_store_client_options()),
                                                             server_.base_url() + path, cap));
    }

    // The order matters: server_ is built from folder_'s path, and destruction runs in reverse, so
    // the server goes before the runtime and the folder is removed last.
    testing::TempFolder folder_;
    async::Runtime runtime_;
    doubles::HttpsFileServer server_;
};

TEST_F(CappedGetTest, YieldsOnlyTheBodiesOfSuccessfulAnswers) {
    server_.serve("/empty", Reply::ok(""));
    server_.serve("/no-content", Reply::with_status(204));
    server_.serve("/not-modified", Reply::with_status(304));
    server_.serve("/error", Reply::with_status(500, "an error page"));
    // An empty string and nullopt are different outcomes: an empty 200 and a 204 succeed with "",
    // while 304, 500 and the unregistered /missing give nullopt.
    EXPECT_EQ(bytes("/empty", 10), "");
    EXPECT_EQ(text("/empty", 10), "");
    EXPECT_EQ(bytes("/no-content", 10), "");
    EXPECT_EQ(bytes("/not-modified", 10), std::nullopt);
    EXPECT_EQ(bytes("/missing", 10), std::nullopt);
    EXPECT_EQ(bytes("/error", 10), std::nullopt);
    // Every request carried the stores' user agent and nothing of our own beyond it.
    for (const auto& request : server_.requests()) {
        EXPECT_EQ(request.header("user-agent"), "vorlane-workbench/0.1.0");
        EXPECT_EQ(request.header("authorization"), std::nullopt);
    }
}

TEST_F(CappedGetTest, TextMustBeUtf8WhileBytesAreTakenAsTheyAre) {
    // EF BB BF is valid UTF-8, so the text keeps it. A lone E9 opens a three-byte sequence that
    // never continues, so text refuses it.
    server_.serve("/bom", Reply::ok("\xEF\xBB\xBF# title"));
    server_.serve("/invalid", Reply::ok("caf\xE9"));
    EXPECT_EQ(text("/bom", 100), "\xEF\xBB\xBF# title");
    EXPECT_EQ(text("/invalid", 100), std::nullopt);
    EXPECT_EQ(bytes("/invalid", 100), "caf\xE9");
}

TEST_F(CappedGetTest, NoClientMeansNothingAndNoRequest) {
    auto none = vorlane::testing::run_on(runtime_,
                                         fetch_bytes(std::nullopt, server_.base_url() + "/a", 10));
    EXPECT_EQ(none, std::nullopt);
    // The address is valid, so a count of zero shows that the missing client ended the fetch
    // before any connection.
    EXPECT_EQ(server_.connections(), 0U);
}

TEST_F(CappedGetTest, StoreClientsFollowTheirOwnRedirectRules) {
    server_.serve("/moved", Reply::redirect(301, "/here"));
    server_.serve("/here", Reply::ok("here"));
    EXPECT_EQ(bytes("/moved", 10, icon_store_client_options()), "here");
    EXPECT_EQ(bytes("/moved", 10, library_store_client_options()), std::nullopt);
    // One hit after two fetches: the icon client followed the 301, and the library client, with
    // max_follow 0, stopped at it.
    EXPECT_EQ(server_.count("/here"), 1U);
}

TEST_F(CappedGetTest, TheStoreClientsCarryTheirOwnLimits) {
    const auto icons = icon_store_client_options();
    EXPECT_EQ(icons.total_timeout, 8s);
    EXPECT_EQ(icons.connect_timeout, 5s);
    EXPECT_EQ(icons.redirects.max_follow, 3U);
    EXPECT_FALSE(icons.allow_loopback_http);
    const auto library = library_store_client_options();
    EXPECT_EQ(library.total_timeout, 10s);
    EXPECT_EQ(library.connect_timeout, 5s);
    EXPECT_EQ(library.redirects.max_follow, 0U);
    EXPECT_FALSE(library.allow_loopback_http);
    // The total limit comes first in the braces and the connect limit second.
    const auto shortened = library_store_client_options({300ms, 200ms});
    EXPECT_EQ(shortened.total_timeout, 300ms);
    EXPECT_EQ(shortened.connect_timeout, 200ms);
}

TEST_F(CappedGetTest, AnErrorAnswersBodyIsNeverWaitedFor) {
    // The head of an error page, and then its body never comes.
    Reply error = Reply::with_status(500);
    // The head promises 1000 bytes and none are sent, so reading to the promised end would hang.
    // The cap of 1 << 20 is far above 1000 and cannot be what ends the fetch.
    error.declared_length = 1000;
    error.stall_after_body = true;
    server_.serve("/error", error);
    auto patient =
        client(icon_store_client_options({std::chrono::hours(1), std::chrono::hours(1)}));
    // Only a hang detector: the fetch ends at the head.
    auto fetched = vorlane::testing::run_on(
        runtime_, async::with_timeout(fetch_bytes(patient, server_.base_url() + "/error", 1 << 20),
                                      std::chrono::seconds(20)));
    // There are two optionals here: the outer one is empty if the 20 seconds ran out, and the
    // inner one is the fetch's own answer.
    ASSERT_TRUE(fetched.has_value()) << "the fetch waited for the error page's body";
    EXPECT_EQ(*fetched, std::nullopt);
}

}  // namespace
}  // namespace vorlane::downloads
