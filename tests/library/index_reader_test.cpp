// The library index reader, from small index texts.
#include "library/index_reader.hpp"

#include <gtest/gtest.h>

namespace vorlane::library {
namespace {

// A record may be an object, matched by key, or an array, matched by position; in both, values
// that are not given take their defaults.
TEST(IndexReader, ReadsRecordsAsObjectsOrArraysWithDefaults) {
    // The unknown key holds an object with x given twice. That is accepted because the value is
    // skipped, while a key repeated in the index or in an entry itself is refused.
    auto read = parse_library_index(R"( {
        "build_id": "b7",
        "ignored": {"anything": [null, {"x": 1, "x": 2}]},
        "entries": [
            {"id": "aws/ec2/instances", "title": "EC2", "description": "d",
             "providers": ["aws"], "services": ["ec2"], "tags": ["t"], "keywords": ["k"],
             "intent_keywords": ["i"], "mutation": true, "verb": "select", "status": "ok",
             "required_params": ["region"], "extra": null},
            ["github/repos", "Repos", "", ["github"]],
            {"id": "a/b", "intentKeywords": ["camel"], "requiredParams": ["camel"]},
            {"id": "a/b", "title": "second a/b"}
        ]
    } )");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->build_id, "b7");
    ASSERT_EQ(read->entries.size(), 4U);
    const LibraryEntry full{"aws/ec2/instances",
                            "EC2",
                            "d",
                            {"aws"},
                            {"ec2"},
                            {"t"},
                            {"k"},
                            {"i"},
                            true,
                            "select",
                            "ok",
                            {"region"}};
    EXPECT_EQ(read->entries[0], full);
    // The four array values are id, title, description and providers, in that order; the eight
    // members after them, such as mutation, keep their defaults.
    EXPECT_EQ(read->entries[1].title, "Repos");
    EXPECT_EQ(read->entries[1].providers, std::vector<std::string>{"github"});
    EXPECT_FALSE(read->entries[1].mutation);
    // The camel-case keys are no second spelling of intent_keywords and required_params: they are
    // skipped like other unknown keys, and the lists stay empty.
    EXPECT_TRUE(read->entries[2].intent_keywords.empty());
    EXPECT_TRUE(read->entries[2].required_params.empty());
    // Two records with the id a/b are both kept, in the order of the text; the reader merges
    // nothing.
    EXPECT_EQ(read->entries[3].title, "second a/b");

    // As an array the index is the build id followed by the entries, and an entry needs no more
    // than its id.
    auto as_array = parse_library_index(R"(["b8", [["x/y"]]])");
    ASSERT_TRUE(as_array.has_value()) << as_array.error();
    EXPECT_EQ(as_array->build_id, "b8");
    EXPECT_EQ(as_array->entries.at(0).id, "x/y");

    auto bare = parse_library_index("{}");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->build_id, "");
    EXPECT_TRUE(bare->entries.empty());
}

TEST(IndexReader, DropsEntriesWhoseIdsBreakTheRule) {
    // 2 + 199 = 201 bytes, one over the limit. An id that breaks the rule costs just its own
    // entry, unlike a missing id, which fails the whole text.
    const std::string long_id = "a/" + std::string(199, 'b');
    auto read = parse_library_index(R"({"entries":[{"id":"noslash"},{"id":")" + long_id +
                                    R"("},{"id":"a/b/c/d/e"},{"id":"A/b"},{"id":"a//b"},)"
                                    R"({"id":"ok/one"},{"id":"ok/two/three/four"}]})");
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_EQ(read->entries.size(), 2U);
    EXPECT_EQ(read->entries[0].id, "ok/one");
    EXPECT_EQ(read->entries[1].id, "ok/two/three/four");
}

TEST(IndexReader, RefusesTheWholeTextOnAnyFault) {
    struct Case {
        const char* why;
        std::string text;
        std::string message_part;
    };
    // An entry has twelve members and the index two, so arrays of 13 and 3 values are refused by
    // their length. Types are not converted: "true" in quotes is no boolean, and null does not
    // stand for a default as a missing key does.
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF{}", "expected value"},
        {"trailing text", "{} {}", "trailing characters"},
        {"a null title", R"({"entries":[{"id":"a/b","title":null}]})", "invalid type: null"},
        {"a missing id", R"({"entries":[{"title":"t"}]})", "missing field `id`"},
        {"an empty entry array", R"({"entries":[[]]})", "struct LibraryEntry"},
        {"too many entry values", R"({"entries":[["a/b","","",[],[],[],[],[],false,"","",[],1]]})",
         "invalid length 13"},
        {"too many index values", R"(["b", [], 3])", "invalid length 3"},
        {"a number as an entry", R"({"entries":[5]})", "expected struct LibraryEntry"},
        {"a string as the index", R"("index")", "expected struct RawIndex"},
        {"a list item that is no string", R"({"entries":[{"id":"a/b","tags":["t",1]}]})",
         "expected a string"},
        {"a string flag", R"({"entries":[{"id":"a/b","mutation":"true"}]})", "expected a boolean"},
        {"a key given twice in an entry", R"({"entries":[{"id":"a/b","id":"a/c"}]})",
         "duplicate field"},
        {"an unknown key given twice in the index", R"({"x":1,"x":2})", "duplicate field"},
        {"null entries", R"({"entries":null})", "invalid type: null"},
    };
    for (const auto& c : cases) {
        auto read = parse_library_index(c.text);
        ASSERT_FALSE(read.has_value()) << c.why;
        EXPECT_TRUE(read.error().starts_with("The query library index could not be read: "))
            << c.why;
        // The part is searched for, not compared, so anything else the message says, such as a
        // position, is left open.
        EXPECT_NE(read.error().find(c.message_part), std::string::npos)
            << c.why << ": " << read.error();
    }
}

}  // namespace
}  // namespace vorlane::library
