/*
 * Plays sequences of notices through apply_notice_rule and checks after each one whether it is
 * shown, with which detail, and what is remembered. The remembered text is one string that play
 * carries from step to step, so an expected result depends on the steps before it in the same
 * sequence.
 */
#include "query/notice_rule.hpp"

#include <gtest/gtest.h>

namespace vorlane::query {
namespace {

Notice with_detail(std::optional<std::string> detail) {
    return Notice{.severity = "NOTICE", .code = "00000", .message = "m", .detail = detail};
}

struct Step {
    std::optional<std::string> detail;                // of the incoming notice
    // The outer optional says whether the notice passes, the inner one which detail it then
    // carries. D(std::nullopt) therefore means shown without a detail, while a bare std::nullopt
    // means dropped.
    std::optional<std::optional<std::string>> shown;  // nothing: dropped
    std::string remembered;
};

void play(const char* name, const std::vector<Step>& steps) {
    // Each sequence starts with nothing remembered, which is why an empty detail counts as a
    // repeat in the last case below.
    std::string last;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto result = apply_notice_rule(last, with_detail(steps[i].detail));
        if (steps[i].shown) {
            ASSERT_TRUE(result.has_value()) << name << " step " << i;
            EXPECT_EQ(result->detail, *steps[i].shown) << name << " step " << i;
            EXPECT_EQ(result->message, "m");
        } else {
            EXPECT_FALSE(result.has_value()) << name << " step " << i;
        }
        EXPECT_EQ(last, steps[i].remembered) << name << " step " << i;
    }
}

TEST(NoticeRule, DropsRepeatsAndShowsOnlyWhatADetailAdds) {
    using D = std::optional<std::string>;
    // "A\n B" begins with the remembered "A", so only the rest is shown, trimmed to "B". Sent
    // again it adds nothing and is dropped. "X" does not begin with the remembered text and is
    // shown whole.
    play("extension and repeat", {{"A", D("A"), "A"},
                                  {"A\n B", D("B"), "A\n B"},
                                  {"A\n B", std::nullopt, "A\n B"},
                                  {"X", D("X"), "X"}});
    play("shorter detail shows whole", {{"abc", D("abc"), "abc"}, {"ab", D("ab"), "ab"}});
    // The dropped notice still replaces the remembered text, here with the longer "abc   ".
    play("only white space added", {{"abc", D("abc"), "abc"}, {"abc   ", std::nullopt, "abc   "}});
    play("no detail always passes and is not remembered", {{std::nullopt, D(std::nullopt), ""},
                                                           {std::nullopt, D(std::nullopt), ""},
                                                           {"A", D("A"), "A"},
                                                           {std::nullopt, D(std::nullopt), "A"}});
    // The literals are split before "B C" because a hex escape takes in every hex digit that
    // follows, and B is one.
    play("wide white space trimmed after the remembered part", {{"A", D("A"), "A"},
                                                                {"A\xC2\xA0\xE3\x80\x80"
                                                                 "B C",
                                                                 D("B C"),
                                                                 "A\xC2\xA0\xE3\x80\x80"
                                                                 "B C"}});
    play("empty detail is a repeat of nothing", {{"", std::nullopt, ""}});
}

}  // namespace
}  // namespace vorlane::query
