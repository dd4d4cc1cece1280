// The table that a structured tool result becomes: its shape rules, column order, cell forms and
// the row cut.
#include <gtest/gtest.h>

#include "agent/turnlog/result_table.hpp"

namespace vorlane::agent::turnlog {
namespace {

using nlohmann::json;

// One input with the whole table expected of it. In the rows an empty optional stands for a cell
// that is null or missing, which differs from the empty string and from the text "null".
struct ShapeCase {
    const char* structured;
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

TEST(ResultTable, ColumnsComeInByteOrderFirstSeenFirstAndCellsTakeTheirTextForms) {
    // Names are sorted by byte within the row that brings them, so "A" comes before "a", while a
    // later row can't move the columns already there. Nested values become compact JSON with
    // sorted keys. A row without members still counts as a row, and an empty list is a table with
    // no rows.
    const std::vector<ShapeCase> cases = {
        {R"({"rows":[{"b":1,"a":"x"}]})", {"a", "b"}, {{"x", "1"}}},
        {R"({"rows":[{"a":1},{"b":2}]})", {"a", "b"}, {{"1", std::nullopt}, {std::nullopt, "2"}}},
        // Later rows add their new names in the order they first appear, after the first row's.
        {R"({"rows":[{"z":1,"m":2},{"a":3,"z":4},{"b":5,"a":6}]})",
         {"m", "z", "a", "b"},
         {{"2", "1", std::nullopt, std::nullopt},
          {std::nullopt, "4", "3", std::nullopt},
          {std::nullopt, std::nullopt, "6", "5"}}},
        {R"({"rows":[{"a":1,"A":2}]})", {"A", "a"}, {{"2", "1"}}},
        {R"({"rows":[{"a":null,"b":"null","c":""}]})",
         {"a", "b", "c"},
         {{std::nullopt, "null", ""}}},
        {R"({"rows":[{"o":{"y":1,"x":[1,2]},"t":true,"f":1.5,"l":[1,"2"],"n":-7}]})",
         {"f", "l", "n", "o", "t"},
         {{"1.5", R"([1,"2"])", "-7", R"({"x":[1,2],"y":1})", "true"}}},
        {R"({"rows":[{}]})", {}, {{}}},
        {R"({"rows":[],"other":1})", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.structured);
        const auto table = rows_to_table(json::parse(c.structured));
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->columns, c.columns);
        EXPECT_EQ(table->rows, c.rows);
        // Counts the rows of the input, which equals the rows kept as long as nothing is cut.
        EXPECT_EQ(table->total_rows, c.rows.size());
        EXPECT_FALSE(table->truncated);
    }
}

TEST(ResultTable, AnythingButAnObjectWithAnArrayOfRowObjectsGivesNoTable) {
    // A single entry that is no object spoils the whole list, even after a good row. A missing
    // "rows" gives no table, unlike the empty list in the test above.
    for (const char* structured :
         {R"({"rows":[{"a":1},7]})", R"({"rows":[null]})", R"({"rows":[[1]]})",
          R"({"rows":{"a":1}})", R"({"rows":null})", R"({"data":[{"a":1}]})", R"([{"a":1}])",
          R"("rows")", "null", "{}"}) {
        SCOPED_TRACE(structured);
        EXPECT_FALSE(rows_to_table(json::parse(structured)).has_value());
    }
}

// Each row holds its own index, so the last cell of a table tells which rows were kept.
json numbered_rows(std::size_t count) {
    json rows = json::array();
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back({{"n", i}});
    return rows;
}

TEST(ResultTable, TheCutKeeps5000RowsAndSaysSo) {
    struct SizeCase {
        std::size_t count;
        std::size_t kept;
        bool truncated;
    };
    // One below the limit, on it and one past it: 5000 rows are still whole, and 5001 is the first
    // count to be cut.
    for (const auto& c :
         {SizeCase{4999, 4999, false}, SizeCase{5000, 5000, false}, SizeCase{5001, 5000, true}}) {
        SCOPED_TRACE(c.count);
        const auto table = rows_to_table(json{{"rows", numbered_rows(c.count)}});
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->rows.size(), c.kept);
        EXPECT_EQ(table->total_rows, c.count);
        EXPECT_EQ(table->truncated, c.truncated);
        // Shows that the cut drops the end and not the beginning: of 5001 rows, 0 to 5000, the
        // last one kept reads "4999".
        EXPECT_EQ(table->rows.back(), std::vector<Cell>{std::to_string(c.kept - 1)});
    }
}

TEST(ResultTable, ANameOnlyARowPastTheCutBringsIsStillAColumn) {
    auto rows = numbered_rows(6000);
    // Index 5999 lies well past the 5000 rows kept, so these two names can be found only if the
    // columns are collected over all the rows.
    rows[5999]["late"] = "x";
    rows[5999]["z"] = json::array();
    const auto table = rows_to_table(json{{"rows", rows}});
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->columns, (std::vector<std::string>{"n", "late", "z"}));
    ASSERT_EQ(table->rows.size(), 5000u);
    for (const auto& row : table->rows) {
        // Kept rows are filled up to the full width, so every row has a cell for each column even
        // where the name comes from a row that was cut.
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[1], std::nullopt);
        EXPECT_EQ(row[2], std::nullopt);
    }
    EXPECT_EQ(table->total_rows, 6000u);
    EXPECT_TRUE(table->truncated);
}

}  // namespace
}  // namespace vorlane::agent::turnlog
