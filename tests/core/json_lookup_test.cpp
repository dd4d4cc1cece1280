// Lenient lookups into outside JSON: pointers as RFC 6901 reads them, wrong types as absent.
#include "core/json_lookup.hpp"

#include <gtest/gtest.h>

namespace vorlane::core {
namespace {

using nlohmann::json;

TEST(JsonLookup, PointersFindWhatRfc6901NamesAndNothingElse) {
    // The keys are chosen to collide with the escapes: a slash in a key is written ~1 and a tilde
    // ~0. The empty key is reachable too.
    const json value = json::parse(R"({"a/b": 1, "a~b": 2, "a~2b": 3, "list": [10, 11],
                                       "deep": {"x": {"y": "z"}}, "": 4})");
    struct Case {
        std::string pointer;
        std::optional<json> found;
    };
    // The empty pointer names the whole document, while "/" names the member with the empty key.
    // An array index must be plain digits without a leading zero and lie inside the list. One too
    // large for any integer type counts as absent and must not wrap round to a valid position.
    const Case cases[] = {
        {"", value},
        {"/a~1b", 1},
        {"/a~0b", 2},
        {"/a~2b", std::nullopt},  // "~2" is no escape: the pointer is malformed
        {"/list/1", 11},
        {"/list/01", std::nullopt},
        {"/list/2", std::nullopt},
        {"/list/-", std::nullopt},
        {"/list/99999999999999999999999", std::nullopt},
        {"/deep/x/y", "z"},
        {"/deep/x/y/z", std::nullopt},
        {"/", 4},
        {"deep", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        // The result points into the document, so it is usable only as long as the document lives.
        const auto* found = find_at(value, c.pointer);
        if (c.found) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, *c.found);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
}

TEST(JsonLookup, MembersOfAnotherTypeCountAsAbsent) {
    const json value = json::parse(R"({"s": "text", "n": 5, "neg": -1, "f": 1.5, "o": {}})");
    EXPECT_EQ(*string_member(value, "s"), "text");
    EXPECT_EQ(string_member(value, "n"), nullptr);
    // Looking up a name in an array is no error; it finds nothing, even if an item equals the
    // name.
    EXPECT_EQ(string_member(json::array({"s"}), "s"), nullptr);
    EXPECT_EQ(*string_at(value, "/s"), "text");
    EXPECT_TRUE(is_string_member(value, "s", "text"));
    EXPECT_FALSE(is_string_member(value, "s", "tex"));
    // An object must not pass for an empty string.
    EXPECT_FALSE(is_string_member(value, "o", ""));
    EXPECT_EQ(copy_of(string_member(value, "s")), "text");
    // A null pointer from the lookup becomes an empty optional, so the two calls can be chained
    // without a check between them.
    EXPECT_EQ(copy_of(string_member(value, "o")), std::nullopt);
    // Compares addresses: the lookup hands back the member itself, not a copy.
    EXPECT_EQ(find_member(value, "o"), &value["o"]);
    EXPECT_EQ(find_member(json("o"), "o"), nullptr);
    EXPECT_EQ(count_at(value, "/n"), 5u);
    EXPECT_EQ(count_at(value, "/neg"), std::nullopt);
    EXPECT_EQ(count_at(value, "/f"), std::nullopt);
    EXPECT_EQ(count_at(value, "/s"), std::nullopt);
    // The largest unsigned 64-bit value must survive, which it would not if it passed through a
    // signed integer or a double.
    EXPECT_EQ(count_at(json::parse("18446744073709551615"), ""), 18446744073709551615u);
}

}  // namespace
}  // namespace vorlane::core
