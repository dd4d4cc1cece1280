/*
 * Exercises reading JSON in two layers. The strict parser turns text into a value or into an error
 * with line and column, and a caller may pass a rule that decides which repeated keys are refused.
 * On top of it, field helpers read typed members and report a fault together with a pointer to the
 * place in the document. read_json_text joins the two: it parses, runs a reader such as
 * read_sample and turns the pointer of a field error into a position in the text.
 */
#include "core/json_read.hpp"
#include "core/json_fields.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace vorlane::core;
using nlohmann::json;
using vorlane::fail;
using vorlane::Result;
// An empty pointer stands for the whole document and is the starting point for the paths of
// fields.
const JsonPointer kRoot;

namespace {

// Returns a marker instead of failing when the text is accepted, so a table case shows the
// mismatch as ordinary text.
std::string parse_error(std::string_view text) {
    auto parsed = parse_json_strict(text);
    return parsed ? std::string("<accepted>") : parsed.error();
}

// A small record to exercise the field helpers end to end.
struct Sample {
    std::string name;
    // The colour is kept as its position in kColours; zero, the first colour, also serves when the
    // key is absent.
    std::size_t colour = 0;
    bool flag = false;
};

// The order matters, because read_variant returns the index: "blue" gives 2. The list in the error
// text follows the same order.
constexpr std::array<std::string_view, 3> kColours = {"red", "green", "blue"};

// Stops at the first fault, so the order of the steps decides which error is reported when a
// record has several. Keys that are not asked for are ignored.
Result<Sample, FieldError> read_sample(const json& value) {
    // A value that is not an object is refused here, and the given name appears in the error as
    // what was expected.
    auto fields = ObjectFields::open(value, "struct Sample", kRoot);
    if (!fields)
        return fail(fields.error());
    Sample sample;
    auto name = fields->require("name");
    if (!name)
        return fail(name.error());
    // The first star opens the result, the second follows the pointer to the member. The path goes
    // along so that an error can say where the value lies.
    auto text = read_string(**name, fields->at("name"));
    if (!text)
        return fail(text.error());
    sample.name = *text;
    // A null pointer means that the key is absent, which is no fault: the default stays.
    if (const auto* colour = fields->find("colour")) {
        auto index = read_variant(*colour, kColours, fields->at("colour"));
        if (!index)
            return fail(index.error());
        sample.colour = *index;
    }
    if (const auto* flag = fields->find("flag")) {
        auto value = read_bool(*flag, fields->at("flag"));
        if (!value)
            return fail(value.error());
        sample.flag = *value;
    }
    return sample;
}

// Goes through the full route from text to record, so the errors carry line and column.
std::string sample_error(std::string_view text) {
    auto read = read_json_text(text, read_sample);
    return read ? std::string("<accepted>") : read.error();
}

}  // namespace

TEST(ParseJsonStrict, AcceptsOneValueWithWhiteSpaceAround) {
    // Covers the four white space characters JSON allows, before and after the value.
    auto parsed = parse_json_strict(" \t\r\n{\"a\":[1,{\"b\":null}],\"c\":\"\xC3\xA9\"} \n");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ((*parsed)["a"][1]["b"], nullptr);
    EXPECT_EQ((*parsed)["c"], "\xC3\xA9");
}

TEST(ParseJsonStrict, RejectsWithPositionedTexts) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\n\n", "EOF while parsing a value at line 3 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n{}", "trailing characters at line 2 column 1"},
        {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 10"},
        {"{\n  \"x\": {\"k\": 1, \"k\": 1}\n}", "duplicate field `k` at line 2 column 19"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"([1,2)", "EOF while parsing a list at line 1 column 4"},
        {R"({"a":"x)", "EOF while parsing a string at line 1 column 7"},
        {"\"a\x01\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
         "column 3"},
        {"\"a\xFF\"", "invalid unicode code point at line 1 column 3"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {"tru", "expected value at line 1 column 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(ParseJsonStrict, RefusesExcessiveNesting) {
    // Exactly the permitted depth must pass. One more bracket in front makes the last opening one
    // character 129, and the error is raised there, before any closing bracket is read.
    const std::string deep_ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(parse_json_strict(deep_ok));
    const std::string too_deep = "[" + deep_ok + "]";
    EXPECT_EQ(parse_error(too_deep), "recursion limit exceeded at line 1 column 129");
}

TEST(ParseJsonStrict, RepeatedKeysKeepTheLastValueWhereTheRuleLetsThemThrough) {
    // The key c occurs twice directly in b and once in an object inside d. The latter is no
    // repetition, since keys are compared within one object.
    const std::string_view text = R"({"a":1,"b":{"c":1,"d":[{"c":0}],"c":[2]},"a":{"e":3}})";
    auto kept = parse_json_strict(text, refuse_no_duplicate);
    ASSERT_TRUE(kept) << kept.error();
    // The last value replaces the earlier one entirely; nothing is merged.
    EXPECT_EQ(*kept, json::parse(R"({"a":{"e":3},"b":{"c":[2],"d":[{"c":0}]}})"));

    // A rule sees the path of the object the key is repeated in.
    std::vector<std::string> asked;
    // Refuses repetition directly inside an object stored under b, and notes every question it is
    // asked.
    const DuplicateKeyRule only_inside_b = [&](std::span<const std::string> path,
                                               std::string_view key) {
        std::string where;
        for (const auto& step : path)
            where += "/" + step;
        asked.push_back(where + ":" + std::string(key));
        return !path.empty() && path.back() == "b";
    };
    auto refused = parse_json_strict(text, only_inside_b);
    ASSERT_FALSE(refused);
    // Column 35 is the end of the second c in b. Parsing stops there, so the rule is not asked
    // about the later repetition of a.
    EXPECT_EQ(refused.error(), "duplicate field `c` at line 1 column 35");
    EXPECT_EQ(asked, std::vector<std::string>{"/b:c"});
    // Here the repetition of a at the root is allowed because the path is empty, and that of c
    // because its path ends in the list step and not in b.
    EXPECT_TRUE(parse_json_strict(R"({"a":1,"a":2,"b":{"d":[{"c":1,"c":2}]}})", only_inside_b));
    // A list adds the step "[]" to the path, without the index of the item.
    EXPECT_EQ(asked.back(), "/b/d/[]:c");
}

TEST(ParseJsonStrict, KeepsNumberKinds) {
    // The last two numbers are the largest unsigned 64-bit value and its successor. The first
    // stays an exact integer, the second no longer fits and becomes floating point.
    auto parsed = parse_json_strict(R"([1,-1,2.5,1e3,18446744073709551615,18446744073709551616])");
    ASSERT_TRUE(parsed);
    const auto& a = *parsed;
    EXPECT_TRUE(a[0].is_number_unsigned());
    EXPECT_TRUE(a[1].is_number_integer() && !a[1].is_number_unsigned());
    EXPECT_TRUE(a[2].is_number_float());
    EXPECT_TRUE(a[3].is_number_float());
    EXPECT_EQ(a[4].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_TRUE(a[5].is_number_float());
}

TEST(RecordReading, ReadsKnownKeysAndIgnoresOthers) {
    // The unknown key comes first and holds nested data, which must not disturb the fields after
    // it.
    auto read = read_json_text(R"({"other":{"x":[1]},"name":"n","colour":"blue","flag":true})",
                               read_sample);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->name, "n");
    EXPECT_EQ(read->colour, 2u);
    EXPECT_TRUE(read->flag);
}

TEST(RecordReading, ErrorsNameTheFaultAndWhereItLies) {
    struct Case {
        std::string text;
        std::string error;
    };
    // A wrong value is reported at its own last character, while a missing field is reported at
    // the end of the object, since only there is it certain that the key does not come: column 16
    // is the closing brace of the first text.
    const Case cases[] = {
        {R"({"colour":"red"})", "missing field `name` at line 1 column 16"},
        {R"({"name":"n","colour":"Red"})",
         "unknown variant `Red`, expected one of `red`, `green`, `blue` at line 1 column 26"},
        {R"({"name":"n","colour":1})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 22"},
        {R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"name":"n","flag":"yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 24"},
        {R"([1])", "invalid type: sequence, expected struct Sample at line 1 column 3"},
        {"{\n\"name\": 2.5}",
         "invalid type: floating point `2.5`, expected a string at line 2 "
         "column 11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sample_error(c.text), c.error) << c.text;
}

TEST(RecordReading, UnsignedIntegersOnly) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> value;
    };
    // The form counts as well as the value: 2.0 and 1e3 are whole numbers but are written as
    // floating point, so they are refused. Minus zero is accepted as 0.
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"18446744073709551615", 18446744073709551615u},
        {"-1", std::nullopt},
        {"2.5", std::nullopt},
        {"1e3", std::nullopt},
        {"2.0", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"\"1\"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = parse_json_strict(c.text);
        // All the texts are valid JSON; refusing is up to read_u64, not to the parser.
        ASSERT_TRUE(parsed) << c.text;
        auto read = read_u64(*parsed, kRoot);
        EXPECT_EQ(read ? std::optional<std::uint64_t>(*read) : std::nullopt, c.value) << c.text;
    }
    // Called directly, the reader gives its message without a position. A negative integer has the
    // right type but a wrong value, whereas a floating point number has the wrong type.
    EXPECT_EQ(read_u64(json(-1), kRoot).error().message,
              "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(read_u64(json(1000.0), kRoot).error().message,
              "invalid type: floating point `1000.0`, expected u64");
}

TEST(ReadStringList, ReadsEveryItemOrNamesTheOneThatIsNoString) {
    auto list = read_string_list(json::parse(R"(["a", ""])"), kRoot);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<std::string>{"a", ""}));
    // The path handed in is the one the error reports when the value as a whole is wrong.
    auto not_a_list = read_string_list(json::parse(R"({"a": 1})"), kRoot / "tags");
    ASSERT_FALSE(not_a_list);
    EXPECT_EQ(not_a_list.error().message, "invalid type: map, expected a sequence");
    EXPECT_EQ(not_a_list.error().where.to_string(), "/tags");
    auto bad_item = read_string_list(json::parse(R"(["a", 2])"), kRoot);
    ASSERT_FALSE(bad_item);
    // The index of the faulty item is appended to the path and counts from zero, so the second
    // item is /1.
    EXPECT_EQ(bad_item.error().where.to_string(), "/1");
}
