// The HTTP client against the HTTPS file double and a peer that stalls: answers, caps, redirects,
// schemes, time-outs, cancellation, transfers that hold no thread, proxies and connection reuse.
#include "http/client.hpp"

#include "async/race.hpp"
#include "https_file_server.hpp"
#include "plain_listener.hpp"
#include "run_on.hpp"
#include "stalling_listener.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <vector>

namespace vorlane::http {
namespace {

using doubles::HttpsFileServer;
using doubles::PlainListener;
using doubles::Reply;
using doubles::StallingListener;
using namespace std::chrono_literals;

// Gives each test its own HTTPS server, runtime and folder, so request logs and connection counts
// start from nothing.
class HttpClientTest : public ::testing::Test {
  protected:
    // The folder is declared before the server because the server is built from its path. In
    // reverse, the server is destroyed first and the folder last.
    HttpClientTest() : runtime_(2, 2), server_(folder_.path()) {}

    // The limits are generous, so a test that expects a time-out has to shorten them itself. The
    // extra CA file is what makes the server's certificate acceptable.
    ClientOptions options() const {
        ClientOptions made;
        made.user_agent = "client-test/1";
        made.total_timeout = 30s;
        made.connect_timeout = 10s;
        made.extra_ca_file = server_.ca_file();
        return made;
    }

    Client client(ClientOptions made) {
        auto built = Client::create(std::move(made), runtime_.executor());
        EXPECT_TRUE(built.has_value());
        return *built;
    }

    // Blocks the test's thread until the transfer has ended on the runtime. The request is taken
    // by value, so a test can send the same one twice.
    Result<Response, TransferError> send(const Client& with, Request request) {
        return vorlane::testing::run_on(runtime_, with.send(std::move(request)));
    }

    // Builds a new client on each call; tests about sharing or reuse keep one client and call send
    // instead.
    Result<Response, TransferError> get(const std::string& path, std::uint64_t cap = 1 << 20) {
        return send(client(options()), Request::get(server_.base_url() + path, cap));
    }

    testing::TempFolder folder_;
    async::Runtime runtime_;
    HttpsFileServer server_;
};

TEST_F(HttpClientTest, AnswersWithStatusTypeAndBodyAndSendsOnlyTheUserAgent) {
    server_.serve("/a.json", Reply::ok("{\"x\":1}", "application/json; charset=utf-8"));
    auto answer = get("/a.json");
    ASSERT_TRUE(answer.has_value()) << answer.error().detail;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->content_type, "application/json; charset=utf-8");
    EXPECT_EQ(answer->body, "{\"x\":1}");
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("user-agent"), "client-test/1");
    // No Accept-Encoding is sent, so the server is not invited to compress the body.
    EXPECT_EQ(requests[0].header("accept-encoding"), std::nullopt);
}

TEST_F(HttpClientTest, ErrorStatusesAreAnswersWhoseBodyIsReadOnlyWhenAsked) {
    server_.serve("/gone", Reply::with_status(404, "no such file"));
    server_.serve("/empty", Reply::with_status(204));
    auto read = get("/gone");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->status, 404);
    EXPECT_EQ(read->body, "no such file");

    auto request = Request::get(server_.base_url() + "/gone", 100);
    // The status still arrives, and body_read tells a skipped body from one that was empty.
    request.read_error_bodies = false;
    auto skipped = send(client(options()), request);
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(skipped->status, 404);
    EXPECT_FALSE(skipped->body_read);
    EXPECT_EQ(skipped->body, "");

    auto empty = get("/empty");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->status, 204);
    EXPECT_EQ(empty->body, "");
}

TEST_F(HttpClientTest, BodyCapHoldsOnTheDeclaredLengthAndOnTheBytesReceived) {
    const std::string ten(10, 'x');
    server_.serve("/exact", Reply::ok(ten));
    // The lambda is called on the spot, just to set a field on the reply before it is registered.
    server_.serve("/exact-chunked", [&] {
        Reply r = Reply::ok(ten);
        r.chunked = true;
        return r;
    }());
    server_.serve("/long-chunked", [&] {
        Reply r = Reply::ok(ten + "y");
        r.chunked = true;
        return r;
    }());
    // Declares one byte too many and then sends nothing: a client that waited for the body
    // would run into its time-out instead.
    server_.serve("/declared", [&] {
        Reply r = Reply::ok("");
        r.declared_length = 11;
        r.stall_after_body = true;
        return r;
    }());

    EXPECT_EQ(get("/exact", 10)->body, ten);
    EXPECT_EQ(get("/exact-chunked", 10)->body, ten);
    // A chunked answer declares no length, so the excess shows only when the eleventh byte arrives
    // against a cap of 10.
    auto long_chunked = get("/long-chunked", 10);
    ASSERT_FALSE(long_chunked.has_value());
    EXPECT_EQ(long_chunked.error().kind, ErrorKind::body_too_large);
    // The declared length of 11 alone exceeds the cap of 10, so this must fail before any body
    // byte comes.
    auto declared = get("/declared", 10);
    ASSERT_FALSE(declared.has_value());
    EXPECT_EQ(declared.error().kind, ErrorKind::body_too_large);
}

TEST_F(HttpClientTest, FollowsRedirectsUpToThePolicysCountAndNoFurther) {
    server_.serve("/r1", Reply::redirect(301, server_.base_url() + "/r2"));
    server_.serve("/r2", Reply::redirect(302, "/r3"));  // relative to the current address
    server_.serve("/r3", Reply::redirect(307, "r4"));
    server_.serve("/r4", Reply::redirect(308, "/end"));
    server_.serve("/end", Reply::ok("arrived"));
    auto made = options();
    // From /r2 the way to /end takes three hops (/r2 to /r3, /r3 to /r4, /r4 to /end), exactly the
    // limit. From /r1 it takes four.
    made.redirects.max_follow = 3;
    auto three = send(client(made), Request::get(server_.base_url() + "/r2", 100));
    ASSERT_TRUE(three.has_value()) << three.error().detail;
    EXPECT_EQ(three->body, "arrived");

    auto four = send(client(made), Request::get(server_.base_url() + "/r1", 100));
    ASSERT_FALSE(four.has_value());
    EXPECT_EQ(four.error().kind, ErrorKind::too_many_redirects);
    // The one request for /end is from the first transfer; the second stopped at /r4 without
    // following its redirect.
    EXPECT_EQ(server_.count("/end"), 1U);

    // A limit of 0 means redirects are not followed at all: the 301 is itself the answer, not a
    // too_many_redirects error.
    made.redirects.max_follow = 0;
    auto none = send(client(made), Request::get(server_.base_url() + "/r1", 100));
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->status, 301);
    // One request for /r2 came from the first transfer and one from the second, so the third added
    // none.
    EXPECT_EQ(server_.count("/r2"), 2U);
}

TEST_F(HttpClientTest, NeverReachesAPlainHttpAddressDirectlyOrThroughARedirect) {
    PlainListener plain;
    const std::string http_url = "http://127.0.0.1:" + std::to_string(plain.port()) + "/x";
    server_.serve("/to-http", Reply::redirect(302, http_url));
    auto made = options();
    made.redirects.max_follow = 3;
    const Client https_only = client(made);

    auto redirected = send(https_only, Request::get(server_.base_url() + "/to-http", 100));
    ASSERT_FALSE(redirected.has_value());
    EXPECT_EQ(redirected.error().kind, ErrorKind::scheme_refused);
    auto direct = send(https_only, Request::get(http_url, 100));
    ASSERT_FALSE(direct.has_value());
    EXPECT_EQ(direct.error().kind, ErrorKind::scheme_refused);
    // Both attempts were refused before a connection was opened, not after the peer had been
    // reached.
    EXPECT_EQ(plain.connections(), 0U);

    // Where plain http is allowed, it is allowed to loopback hosts only.
    made.allow_loopback_http = true;
    const Client loopback = client(made);
    auto elsewhere = send(loopback, Request::get("http://files.example.invalid/x", 100));
    ASSERT_FALSE(elsewhere.has_value());
    EXPECT_EQ(elsewhere.error().kind, ErrorKind::scheme_refused);
    auto local = send(loopback, Request::get(http_url, 100));
    ASSERT_TRUE(local.has_value()) << local.error().detail;
    // The listener's 403 is an ordinary answer, which shows that the request reached it over plain
    // http.
    EXPECT_EQ(local->status, 403);
    EXPECT_EQ(plain.connections(), 1U);
}

TEST_F(HttpClientTest, KeepsRequestHeadersAtTheirOriginAndCanRefuseOtherOrigins) {
    testing::TempFolder other_folder;
    HttpsFileServer other(other_folder.path());
    other.serve("/there", Reply::ok("other origin"));
    server_.serve("/away", Reply::redirect(307, other.base_url() + "/there"));
    auto made = options();
    made.redirects.max_follow = 3;
    made.extra_ca_file = std::nullopt;
    // Trust both servers' certificates through one file.
    const auto both = folder_ / "both.pem";
    // PEM files can hold several certificates one after another, so joining the two texts is
    // enough.
    testing::write_file(
        both, testing::read_file(server_.ca_file()) + testing::read_file(other.ca_file()));
    made.extra_ca_file = both;

    // The redirect leads to another server, so the custom header must stay behind while the method
    // and body go along.
    auto request = Request::post(server_.base_url() + "/away", {{"X-Key", "secret"}}, "{}", 100);
    auto followed = send(client(made), request);
    ASSERT_TRUE(followed.has_value()) << followed.error().detail;
    EXPECT_EQ(followed->body, "other origin");
    ASSERT_EQ(other.requests().size(), 1U);
    EXPECT_EQ(other.requests()[0].method, "POST");  // 307 keeps the method and body
    EXPECT_EQ(other.requests()[0].body, "{}");
    EXPECT_EQ(other.requests()[0].header("x-key"), std::nullopt);
    EXPECT_EQ(server_.requests()[0].header("x-key"), "secret");

    // With other origins refused, the redirect is handed back as the answer, a 307, and the second
    // server still counts one request.
    made.redirects.other_origins = false;
    auto kept = send(client(made), request);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->status, 307);
    EXPECT_EQ(other.requests().size(), 1U);
}

TEST_F(HttpClientTest, PostsBodyAndHeadersAndRefusesHeadersThatCouldSplitTheRequest) {
    server_.serve("/v1/chat", Reply::ok("{\"ok\":true}", "application/json"));
    auto sent = send(client(options()),
                     Request::post(server_.base_url() + "/v1/chat",
                                   {{"Content-Type", "application/json"}, {"x-api-key", "k"}},
                                   "{\"model\":\"m\"}", 1 << 20));
    ASSERT_TRUE(sent.has_value()) << sent.error().detail;
    EXPECT_EQ(sent->body, "{\"ok\":true}");
    const auto logged = server_.requests().at(0);
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.body, "{\"model\":\"m\"}");
    EXPECT_EQ(logged.header("content-type"), "application/json");
    EXPECT_EQ(logged.header("x-api-key"), "k");
    // An Expect header would make the client wait for the server's go-ahead before it sends the
    // body.
    EXPECT_EQ(logged.header("expect"), std::nullopt);

    // The cases are a line break in a value, a NUL in a value, a space in a name and an empty
    // name. The NUL case needs the explicit length 2, since a string built from the literal alone
    // would end at the NUL.
    const std::vector<Header> bad_headers[] = {
        {{"x-api-key", "k\r\nX-Injected: 1"}},
        {{"x-api-key", std::string("k\0", 2)}},
        {{"bad name", "v"}},
        {{"", "v"}},
    };
    for (const auto& headers : bad_headers) {
        auto refused = send(client(options()),
                            Request::post(server_.base_url() + "/v1/chat", headers, "{}", 100));
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind, ErrorKind::invalid_request);
    }
    // Only the valid request was logged, so the four bad ones were refused before they reached the
    // server.
    EXPECT_EQ(server_.requests().size(), 1U);
}

TEST_F(HttpClientTest, ClassifiesFailuresToConnectAndTimeOuts) {
    // Without the extra CA file the server's certificate is not accepted, and the broken handshake
    // counts as a failure to connect.
    auto untrusting = options();
    untrusting.extra_ca_file = std::nullopt;
    server_.serve("/a", Reply::ok("a"));
    auto untrusted = send(client(untrusting), Request::get(server_.base_url() + "/a", 10));
    ASSERT_FALSE(untrusted.has_value());
    EXPECT_EQ(untrusted.error().kind, ErrorKind::connect_failed);

    // The text is appended to the server's base URL, so what gets refused is that URL with spaces
    // in it.
    auto malformed = get("not an address");
    ASSERT_FALSE(malformed.has_value());
    EXPECT_EQ(malformed.error().kind, ErrorKind::invalid_request);

    Reply silent;
    // The connection itself succeeds here and the server then withholds the head, so it is the
    // total limit of 300 ms that ends the transfer.
    silent.stall_before_head = true;
    server_.serve("/silent", silent);
    auto quick = options();
    quick.total_timeout = 300ms;
    auto timed_out = send(client(quick), Request::get(server_.base_url() + "/silent", 10));
    ASSERT_FALSE(timed_out.has_value());
    EXPECT_EQ(timed_out.error().kind, ErrorKind::timed_out);
}

TEST_F(HttpClientTest, AbandoningTheWaitTakesTheTransferOffTheNetwork) {
    StallingListener stalling;
    server_.serve("/after", Reply::ok("after"));
    auto made = options();
    // Both limits are set to an hour so that neither can end the transfer; the 200 ms race around
    // it is the only thing that does.
    made.total_timeout = std::chrono::hours(1);
    made.connect_timeout = std::chrono::hours(1);
    const Client shared = client(made);

    auto raced = vorlane::testing::run_on(
        runtime_,
        async::with_timeout(shared.send(Request::get(stalling.https_url() + "/x", 10)), 200ms));
    EXPECT_FALSE(raced.has_value());
    // The transfer had reached the peer before it was abandoned, so the closing checked next
    // concerns a real connection.
    EXPECT_EQ(stalling.connections(), 1U);
    // The abandoned transfer's connection is closed, not left waiting for its hour.
    vorlane::testing::wait_until([&] { return stalling.held() == 0; });
    // The same client must still work after one of its transfers was abandoned.
    auto after = send(shared, Request::get(server_.base_url() + "/after", 10));
    ASSERT_TRUE(after.has_value()) << after.error().detail;
    EXPECT_EQ(after->body, "after");
}

TEST_F(HttpClientTest, StalledTransfersHoldNoThreadWhileOthersGoOn) {
    StallingListener stalling;
    server_.serve("/a", Reply::ok("a"));
    // One task thread and one blocking thread for twenty transfers that never get an answer.
    async::Runtime narrow(1, 1);
    // Hour-long limits keep the stalled transfers from ending by themselves during the test.
    auto made = options();
    made.total_timeout = std::chrono::hours(1);
    made.connect_timeout = std::chrono::hours(1);
    auto built = Client::create(made, narrow.executor());
    ASSERT_TRUE(built.has_value());
    const Client shared = *built;

    constexpr std::size_t kStalled = 20;
    // The transfers are started without waiting, and their futures are kept to collect the results
    // after the release.
    std::vector<std::future<Result<Response, TransferError>>> stalled;
    for (std::size_t i = 0; i < kStalled; ++i)
        stalled.push_back(vorlane::testing::start_on(
            narrow, shared.send(Request::get(stalling.https_url() + "/held", 10))));
    // Every one of them is on the network at once, none waits for another to end.
    vorlane::testing::wait_until([&] { return stalling.held() == kStalled; });
    // Runs on the same single task thread as the twenty stalled transfers, so it could not finish
    // if one of them held that thread.
    auto meanwhile =
        vorlane::testing::run_on(narrow, shared.send(Request::get(server_.base_url() + "/a", 10)));
    ASSERT_TRUE(meanwhile.has_value()) << meanwhile.error().detail;
    EXPECT_EQ(meanwhile->body, "a");
    // The count is unchanged, so the answer above did not come about because a stalled transfer
    // had ended.
    EXPECT_EQ(stalling.held(), kStalled);

    // The peer lets go while the TLS handshakes are still open, so each transfer ends as
    // connect_failed and not as timed_out. Without this, the get calls below would wait for the
    // hour to pass.
    stalling.release();
    for (auto& one : stalled) {
        auto ended = one.get();
        ASSERT_FALSE(ended.has_value());
        EXPECT_EQ(ended.error().kind, ErrorKind::connect_failed) << ended.error().detail;
    }
}

TEST_F(HttpClientTest, EachLimitEndsATransferToAPeerThatNeverAnswers) {
    StallingListener stalling;
    struct Case {
        // Used only in failure messages, to tell which of the two limits was being tried.
        const char* limit;
        std::chrono::milliseconds total;
        std::chrono::milliseconds connect;
    };
    // A peer that accepts and then says nothing holds the TLS handshake, so the connection
    // never completes: either limit ends it on its own.
    const Case cases[] = {
        {"the whole request's", 300ms, std::chrono::hours(1)},
        {"the connection's", std::chrono::hours(1), 300ms},
    };
    for (const auto& c : cases) {
        auto made = options();
        made.total_timeout = c.total;
        made.connect_timeout = c.connect;
        auto ended = send(client(made), Request::get(stalling.https_url() + "/x", 10));
        ASSERT_FALSE(ended.has_value()) << c.limit;
        EXPECT_EQ(ended.error().kind, ErrorKind::timed_out)
            << c.limit << ": " << ended.error().detail;
    }
}

TEST_F(HttpClientTest, RedirectHopsShareOneDeadline) {
    // Each hop fits the limit on its own; the two together do not.
    Reply first = Reply::redirect(302, "/second");
    // Two hops of 300 ms take at least 600 ms. That fits the fixture's 30 s but not the 500 ms set
    // below, although each hop alone would fit.
    first.delay_before_head = 300ms;
    Reply second = Reply::ok("arrived");
    second.delay_before_head = 300ms;
    server_.serve("/first", first);
    server_.serve("/second", second);
    auto made = options();
    made.redirects.max_follow = 3;
    auto patient = send(client(made), Request::get(server_.base_url() + "/first", 100));
    ASSERT_TRUE(patient.has_value()) << patient.error().detail;
    EXPECT_EQ(patient->body, "arrived");

    made.total_timeout = 500ms;
    auto hurried = send(client(made), Request::get(server_.base_url() + "/first", 100));
    ASSERT_FALSE(hurried.has_value());
    EXPECT_EQ(hurried.error().kind, ErrorKind::timed_out) << hurried.error().detail;
}

TEST_F(HttpClientTest, ReusesTheConnectionForTheNextRequestToTheSameServer) {
    server_.serve("/a", Reply::ok("a"));
    const Client shared = client(options());
    // Both requests go through one client, and the first has ended before the second starts, so
    // its connection is free to be used again.
    ASSERT_TRUE(send(shared, Request::get(server_.base_url() + "/a", 10)).has_value());
    ASSERT_TRUE(send(shared, Request::get(server_.base_url() + "/a", 10)).has_value());
    EXPECT_EQ(server_.count("/a"), 2U);
    EXPECT_EQ(server_.connections(), 1U);
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
  public:
    // The old value is copied because the pointer from getenv may no longer be valid once setenv
    // has changed the variable.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set before, which differs from set to an
        // empty text, so it is removed instead.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Keeps the pointer, not a copy, so the name must outlive this object; the string literals
    // used here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(HttpClientTest, GoesThroughTheDesktopsProxyButNotForLoopbackPeers) {
    PlainListener proxy;
    // Both spellings are set, so the result does not depend on which one is read or on what the
    // environment already held.
    ScopedEnv https_proxy("https_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    ScopedEnv upper("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(proxy.port()));
    auto remote = send(client(options()), Request::get("https://files.example.test/a", 10));
    ASSERT_FALSE(remote.has_value());
    // The proxy is reached but opens no tunnel, and the client reports that as a failure to
    // connect.
    EXPECT_EQ(remote.error().kind, ErrorKind::connect_failed) << remote.error().detail;
    vorlane::testing::wait_until([&] { return proxy.first_lines().size() == 1; });
    // The host name goes to the proxy as text inside CONNECT, with the port 443 that https
    // implies.
    EXPECT_EQ(proxy.first_lines()[0], "CONNECT files.example.test:443 HTTP/1.1");

    server_.serve("/a", Reply::ok("a"));
    // The test server is on this machine, so the proxy's count must stay at the one connection
    // made above.
    auto local = get("/a");
    ASSERT_TRUE(local.has_value()) << local.error().detail;
    EXPECT_EQ(proxy.connections(), 1U);

    // Other spellings of this machine never go through the proxy either. (The certificate names
    // only 127.0.0.1, ::1 and localhost, and "localhost." may not resolve here, so some of these
    // end without an answer, but never at the proxy.)
    const std::string port = std::to_string(server_.port());
    // The spellings are a trailing dot, a name below localhost, an IPv4 loopback address written
    // as IPv6, and the unspecified address, which Linux connects to this machine.
    for (const char* host : {"localhost.", "files.localhost", "[::ffff:127.0.0.1]", "0.0.0.0"}) {
        auto answer = send(client(options()),
                           Request::get(std::string("https://") + host + ":" + port + "/a", 10));
        // Either outcome is accepted here; the proxy's unchanged connection count is the actual
        // check.
        EXPECT_TRUE(answer.has_value() || answer.error().kind == ErrorKind::connect_failed)
            << host << ": " << answer.error().detail;
        EXPECT_EQ(proxy.connections(), 1U) << host;
    }
}

}  // namespace
}  // namespace vorlane::http
