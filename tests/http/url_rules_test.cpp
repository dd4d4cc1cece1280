// Which hosts count as this machine: the rule behind both the proxy bypass and plain http.
#include "http/url_rules.hpp"

#include <gtest/gtest.h>

namespace vorlane::http {
namespace {

// Hosts as an address spells them; each goes through the URL reader as a request's would.
const char* const kLocal[] = {
    "localhost",
    "LocalHost",
    "localhost.",
    "foo.localhost",
    "a.b.localhost.",
    "127.0.0.1",
    "127.255.0.9",
    "127.1",
    "2130706433",
    "0x7f.0.0.1",
    "0.0.0.0",
    "[::1]",
    "[::]",
    "[0:0:0:0:0:0:0:1]",
    "[::ffff:127.0.0.1]",
    "[::ffff:7f00:2]",
    "[::ffff:0.0.0.0]",
};
const char* const kElsewhere[] = {
    "example.com",  "localhost.example.com",
    "notlocalhost", "localhostx",
    "128.0.0.1",    "10.0.0.1",
    "1.0.0.0",      "127.0.0.1.nip.io",
    "[::2]",        "[::ffff:10.0.0.1]",
    "[fe80::1]",    "[::127.0.0.1]",
};

TEST(UrlRules, LoopbackHostsInEverySpellingStayOnThisMachine) {
    for (const char* host : kLocal) {
        const auto url = parse_url(std::string("http://") + host + ":8080/v1");
        ASSERT_TRUE(url.has_value()) << host;
        EXPECT_TRUE(is_loopback_host(url->host)) << host << " read as " << url->host;
        EXPECT_TRUE(scheme_allowed(*url, true)) << host;
        EXPECT_FALSE(scheme_allowed(*url, false)) << host;
    }
    for (const char* host : kElsewhere) {
        const auto url = parse_url(std::string("http://") + host + ":8080/v1");
        ASSERT_TRUE(url.has_value()) << host;
        EXPECT_FALSE(is_loopback_host(url->host)) << host << " read as " << url->host;
        EXPECT_FALSE(scheme_allowed(*url, true)) << host;
    }
}

TEST(UrlRules, HostsGivenAsTheyAreFollowTheSameRule) {
    for (const char* host : {"127.0.0.1", "::1", "::ffff:127.0.0.1", "localhost.", "0x7f000001"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    // An address with anything after it is not an address.
    for (const char* host : {"127.0.0.1 example.com", "127.0.0.1\t", "", "[::1", "::1]"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

}  // namespace
}  // namespace vorlane::http
