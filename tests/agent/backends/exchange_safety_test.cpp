// What a model request must never do: outlive a stop, reach a remote host over plain http, carry
// the key to another origin, or send a header that a control character could split.
#include "async/oneshot.hpp"
#include "async/race.hpp"
#include "exchange_fixture.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

namespace vorlane::backends_test {
namespace {

using core::BackendKind;
using Kind = InferenceError::Kind;
using nlohmann::json;
using namespace std::chrono_literals;

// A listener on every address of this machine that only counts the connections it is offered.
class AnyAddressListener {
  public:
    // Port 0 lets the system pick a free port, which port() then reports.
    AnyAddressListener() : acceptor_(io_, {boost::asio::ip::tcp::v4(), 0}) {
        // Without this, accept() in offered() would wait forever when nobody has connected, which
        // is the expected outcome.
        acceptor_.non_blocking(true);
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // Whether a connection is waiting to be accepted.
    bool offered() {
        // The system completes connections in the listen queue, so a client shows up here even
        // though nothing was accepting at the time. Accepting takes one connection off that queue,
        // and any accept error counts as none waiting.
        boost::system::error_code error;
        boost::asio::ip::tcp::socket socket(io_);
        acceptor_.accept(socket, error);
        return !error;
    }

  private:
    // Declared before the acceptor, which is built on it and must be destroyed first.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

TEST_F(ExchangeTest, AStopDuringASlowReplyEndsTheRequestAtOnce) {
    // The ten-minute delay ensures that a reply cannot win the race below.
    server_.script(json::parse(R"([{"text": "too late", "delayMs": 600000}])"));
    const auto made = backend(BackendKind::Anthropic, server_.base_url(), "k-123");
    auto stop = async::oneshot<bool>();
    // The receiver is a parameter, not a capture, so the coroutine's own frame holds it while it
    // is suspended.
    auto stopped = [](async::OneshotReceiver<bool> receiver) -> boost::asio::awaitable<void> {
        auto signal = co_await receiver.receive();
        (void)signal;
    };
    const std::string system;
    const std::vector<ChatMessage> messages = {agent::backends::UserMessage{"q"}};
    const std::vector<ToolSpec> tools;
    auto turn = async::first_of(made->send(BackendRequest{system, messages, tools}),
                                stopped(std::move(stop.receiver)));
    // run_on blocks this thread until the race is decided, so the stop has to come from another
    // one.
    std::thread stopper([&] {
        // The operator stops once the request is with the provider.
        server_.wait_for([](const auto& requests) { return !requests.empty(); },
                         vorlane::testing::hang_limit);
        stop.sender.send(true);
    });
    const auto outcome = vorlane::testing::run_on(runtime_, std::move(turn));
    // The thread uses locals of this test by reference, so it must finish before they go out of
    // scope.
    stopper.join();
    // Index 1 is the second contender, the stop; a reply would have given 0.
    EXPECT_EQ(outcome.index(), 1u);
    // The transfer ended too: the provider sees the client leave instead of a reply being read.
    EXPECT_TRUE(
        server_.wait_for([](const auto& requests) { return requests.at(0).outcome == "abandoned"; },
                         vorlane::testing::hang_limit));
}

TEST_F(ExchangeTest, PlainHttpToAHostOffThisMachineIsRefusedBeforeConnecting) {
    AnyAddressListener listener;
    const std::string port = std::to_string(listener.port());
    // 192.0.2.0/24 is off this machine whatever its port; the refusal comes before any request.
    const std::string base = "http://192.0.2.1:" + port;
    for (const auto kind : {BackendKind::OpenaiCompatible, BackendKind::Anthropic}) {
        // With a key stored, a missing key cannot be the reason the build fails.
        ASSERT_TRUE(secrets_.set(*core::api_key_name(kind), "k-123"));
        core::InferenceSettings settings;
        settings.kind = kind;
        settings.model = "m";
        settings.base_url = base;
        // Built directly and not through backend(), which would record a test failure and drop the
        // error this test needs to compare.
        agent::backends::BackendEnvironment environment;
        environment.reactor = runtime_.executor();
        const auto made = agent::backends::build_backend(settings, secrets_, environment);
        ASSERT_FALSE(made);
        EXPECT_EQ(std::get<core::IpcError>(made.error()),
                  core::IpcError::agent("Plain http is used only for a server on this machine; "
                                        "use https for 192.0.2.1."));
    }
    // Asked after the loop, so one check covers both kinds.
    EXPECT_FALSE(listener.offered());
}

TEST_F(ExchangeTest, PlainHttpReachesThisMachineUnderEachOfItsNames) {
    // Keeps the colon: from an address ending in ":5000" this takes ":5000", ready to be appended
    // to each host.
    const std::string port = server_.base_url().substr(server_.base_url().rfind(':'));
    for (const char* host : {"127.0.0.1", "0.0.0.0", "[::ffff:127.0.0.1]"}) {
        server_.script(json::parse(R"([{"text": "local"}])"));
        const auto made =
            backend(BackendKind::OpenaiCompatible, std::string("http://") + host + port, "k-123");
        auto reply = ask(made);
        ASSERT_TRUE(reply) << host << ": " << reply.error().detail;
        EXPECT_EQ(reply->text, "local") << host;
    }
}

TEST_F(ExchangeTest, ARedirectToAnotherOriginIsNotFollowedWithTheKey) {
    // This server differs from the first by its port, which is enough to make it another origin.
    doubles::ModelApiServer elsewhere;
    elsewhere.script(json::parse(R"([{"text": "stolen"}])"));
    server_.script(json::array({{{"redirect", elsewhere.base_url() + "/v1/messages"}}}));
    const auto made = backend(BackendKind::Anthropic, server_.base_url(), "k-123");
    // The redirect is not followed but reported like any other status outside success, here with
    // an empty body. The connection count shows that the other server was not even contacted.
    EXPECT_EQ(ask(made).error(), (InferenceError{Kind::Rejected, "HTTP 307: "}));
    EXPECT_EQ(elsewhere.connections(), 0u);
}

TEST_F(ExchangeTest, ARedirectWithinTheSameOriginIsFollowedWithTheKey) {
    // Status 308 requires the method and body to be repeated, so the second request must be the
    // same POST with the same key at the new path.
    server_.script(json::parse(R"([{"redirect": "{{base}}/moved/v1/messages", "status": 308},
                                   {"text": "moved here"}])"));
    const auto made = backend(BackendKind::Anthropic, server_.base_url(), "k-123");
    auto reply = ask(made);
    ASSERT_TRUE(reply) << reply.error().detail;
    EXPECT_EQ(reply->text, "moved here");
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/moved/v1/messages");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].header("x-api-key"), "k-123");
    EXPECT_EQ(requests[1].body, requests[0].body);
}

TEST_F(ExchangeTest, ARequestFollowsTenRedirectsAndNoMore) {
    const json hop = {{"redirect", "{{base}}/hop/v1/messages"}, {"status", 307}};
    const auto made = backend(BackendKind::Anthropic, server_.base_url(), "k-123");
    // Ten hops make 1 + 10 = 11 requests, the last one answered with text. With eleven hops the
    // eleventh request gets yet another redirect, which is over the limit, so the count is again
    // 11 but the call fails.
    for (const std::size_t hops : {10, 11}) {
        SCOPED_TRACE(hops);
        json script = json::array();
        for (std::size_t i = 0; i < hops; ++i)
            script.push_back(hop);
        script.push_back({{"text", "arrived"}});
        server_.script(script);
        // The server's list keeps growing across both passes, so each pass counts from where it
        // began.
        const auto before = server_.requests().size();
        const auto reply = ask(made);
        if (hops == 10) {
            ASSERT_TRUE(reply) << reply.error().detail;
            EXPECT_EQ(reply->text, "arrived");
        } else {
            EXPECT_EQ(reply.error(), (InferenceError{Kind::Unreachable, "the request failed"}));
        }
        // The first request and every redirect it followed; the eleventh is not.
        EXPECT_EQ(server_.requests().size() - before, 11u);
    }
}

TEST_F(ExchangeTest, ControlCharactersInAKeyOrAddressFailBeforeAnythingIsSent) {
    // These cover a line break that would start a new header, a zero byte and DEL. The explicit
    // length 3 keeps the text after the zero byte in the key.
    for (const std::string& key :
         {std::string("k-1\r\nx-evil: 1"), std::string("k\0x", 3), std::string("k\x7f")}) {
        const auto made = backend(BackendKind::Anthropic, server_.base_url(), key);
        EXPECT_EQ(ask(made).error(), (InferenceError{Kind::Unreachable, "the request failed"}));
    }
    const auto address = backend(BackendKind::Anthropic, server_.base_url() + "/a\x01z", "k");
    EXPECT_EQ(ask(address).error(), (InferenceError{Kind::Unreachable, "the request failed"}));
    // A key with a tab inside is a valid header value and goes as stored.
    server_.script(json::parse(R"([{"text": "ok"}])"));
    ASSERT_TRUE(ask(backend(BackendKind::Anthropic, server_.base_url(), "k\tk")));
    // The three bad keys and the bad address came before this request, so a total of one
    // connection proves that none of them reached the server.
    EXPECT_EQ(server_.connections(), 1u);
    EXPECT_EQ(server_.requests().back().header("x-api-key"), "k\tk");
}

TEST_F(ExchangeTest, HttpsRequestsReachAServerTheClientTrusts) {
    const auto ca = folder_ / "model-api-ca.pem";
    doubles::ModelApiOptions options;
    options.tls = true;
    options.ca_file = ca;
    doubles::ModelApiServer secure(options);
    // The second reply would be served if the client skipped the certificate check, turning the
    // last expectation into a failure.
    secure.script(json::parse(R"([{"text": "over TLS"}, {"text": "untrusted"}])"));
    extra_ca_ = ca;
    auto reply = ask(backend(BackendKind::Gemini, secure.base_url(), "k-123"));
    ASSERT_TRUE(reply) << reply.error().detail;
    EXPECT_EQ(reply->text, "over TLS");
    // Without the certificate the system's roots do not vouch for the server.
    extra_ca_.reset();
    // backend() reads the extra certificate when it builds, so a new backend is needed for the
    // reset to count. A failed TLS handshake is reported as a failed connection, not as a failed
    // request.
    EXPECT_EQ(ask(backend(BackendKind::Gemini, secure.base_url(), "k-123")).error(),
              (InferenceError{Kind::Unreachable, "could not connect"}));
}

}  // namespace
}  // namespace vorlane::backends_test
