// Recognising statements: cutting Query text, and the engine's own statements in the forms the
// workbench writes them.
#include <gtest/gtest.h>

#include "builtin_statements.hpp"
#include "double_process.hpp"
#include "modes.hpp"
#include "statement_text.hpp"

namespace vorlane::double_engine::testing {
namespace {

TEST(EngineDoubleStatementText, SplitsOutsideQuotesAndComments) {
    // The pieces keep their blanks and comments but lose the semicolon, so "SELECT 1; SELECT 2;"
    // gives "SELECT 1" and " SELECT 2". Pieces holding nothing but blanks or comments are dropped,
    // a doubled quote does not end a string, and an unterminated string runs to the end of the
    // text.
    const struct {
        const char* text;
        std::vector<std::string> statements;
    } cases[] = {
        {"SELECT 1; SELECT 2;", {"SELECT 1", " SELECT 2"}},
        {"SELECT ';' AS \"a;b\"", {"SELECT ';' AS \"a;b\""}},
        {"SELECT 'it''s;' ; x", {"SELECT 'it''s;' ", " x"}},
        {"-- a; b\nSELECT 1", {"-- a; b\nSELECT 1"}},
        {"/* ; */ SELECT 1 ; /* only */ ;", {"/* ; */ SELECT 1 "}},
        {"SELECT 'unterminated; still one", {"SELECT 'unterminated; still one"}},
        {" ; \n ;", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_statements(c.text), c.statements) << c.text;
    }
}

TEST(EngineDoubleStatementText, SignificantTextDropsLeadingCommentsAndTrailingSemicolons) {
    EXPECT_EQ(significant_text("  -- note\n /* x */ SHOW VERSION ; \n"), "SHOW VERSION");
    // Only comments in front are removed. The "--" inside the quotes is data, and the comment
    // after the statement stays.
    EXPECT_EQ(significant_text("SELECT '--' -- tail"), "SELECT '--' -- tail");
}

TEST(EngineDoubleReportedVersion, TakesTheSecondWordOfTheVersionLine) {
    // Blank lines before the version line are skipped, and leading "v" letters are stripped
    // however many there are, so "vv1.2.3-rc1" becomes "1.2.3-rc1". Output without a second word,
    // or no output, falls back to "0.9.1".
    const struct {
        const char* stdout_text;
        const char* version;
    } cases[] = {
        {"vorlane 0.9.1\n", "0.9.1"},
        {"\n  vorlane vv1.2.3-rc1 (build 42)\n", "1.2.3-rc1"},
        {"vorlane\n", "0.9.1"},
        {"", "0.9.1"},
    };
    for (const auto& c : cases) {
        // A new script for each case, so nothing but stdout_text differs from the defaults.
        VersionScript script;
        script.stdout_text = c.stdout_text;
        EXPECT_EQ(reported_version(script), c.version) << c.stdout_text;
    }
}

// Runs the built-in statements directly against a Registry, with no server process or socket
// between. Each test gets its own folder and registry, so a pull in one test cannot be seen in
// another.
class EngineDoubleBuiltinStatements : public ::testing::Test {
  protected:
    // std::get throws if parsing gave anything other than a fixture, so a broken built-in text
    // fails the test at once instead of leaving an empty registry.
    static RegistryFixture fixture() {
        return std::get<RegistryFixture>(parse_registry_fixture(builtin_registry_fixture_text()));
    }

    // Passes the SQL through significant_text first, so cases may carry a trailing semicolon.
    // ASSERT macros cannot be used in a function that returns a value; an unrecognised statement
    // is therefore recorded with EXPECT and replaced by an empty StatementError, on which the
    // caller's own checks can go on.
    StatementAnswer answer(const std::string& sql) {
        auto result = answer_builtin(significant_text(sql), registry_, "0.9.1");
        EXPECT_TRUE(result.has_value()) << sql;
        return result.value_or(StatementAnswer{StatementError{}});
    }

    // Declared before registry_, which builds its file path from this folder and is destroyed
    // before it.
    TempFolder folder_;
    Registry registry_{fixture(), folder_.path() / "state" / "installed.json"};
};

TEST_F(EngineDoubleBuiltinStatements, AnswersTheWorkbenchStatementsWithTheirColumns) {
    // The column list is compared in full, the rows only by their first. SHOW PROVIDERS gives the
    // installed version of aws, v25.01.00001, while REGISTRY LIST gives v25.02.00003, which can
    // still be pulled. The last two cases use unquoted names and leave out EXTENDED, which removes
    // the description column; one of them is also in lower case.
    const struct {
        const char* sql;
        std::vector<std::string> columns;
        std::vector<std::optional<std::string>> first_row;
    } cases[] = {
        {"SHOW VERSION", {"version"}, {"0.9.1"}},
        {"SHOW PROVIDERS", {"name", "version"}, {"aws", "v25.01.00001"}},
        {"REGISTRY LIST", {"provider", "version"}, {"aws", "v25.02.00003"}},
        {"REGISTRY LIST github", {"provider", "version"}, {"github", "v24.11.00039"}},
        {"SHOW EXTENDED SERVICES IN \"github\"",
         {"id", "name", "title", "description"},
         {"repos:v24.11.00039", "repos", "Repositories",
          "Repositories of users and organisations."}},
        {"SHOW EXTENDED RESOURCES IN \"aws\".\"ec2\"",
         {"name", "id", "description"},
         {"instances", "aws.ec2.instances", "EC2 instances in a region."}},
        {"SHOW EXTENDED METHODS IN \"aws\".\"ec2\".\"instances\"",
         {"MethodName", "RequiredParams", "SQLVerb", "description"},
         {"describe_instances", "region", "SELECT", "Lists the instances of a region."}},
        {"DESCRIBE EXTENDED \"aws\".\"s3\".\"buckets\"",
         {"name", "type", "description"},
         {"bucket_name", "string", "The bucket's name."}},
        {"DESCRIBE METHOD EXTENDED \"aws\".\"ec2\".\"instances\".\"run_instances\"",
         {"name", "param_type", "type", "shape", "description"},
         {"region", "input_required", "string", "scalar", "Required by run_instances."}},
        {"show services in aws",
         {"id", "name", "title"},
         {"ec2:v25.01.00001", "ec2", "Amazon EC2"}},
        {"DESCRIBE aws.ec2.volumes", {"name", "type"}, {"volume_id", "string"}},
    };
    for (const auto& c : cases) {
        const auto result = answer(c.sql);
        // Fatal, because std::get on the other alternative would throw and hide which statement
        // failed.
        ASSERT_TRUE(std::holds_alternative<ResultSet>(result)) << c.sql;
        const auto& set = std::get<ResultSet>(result);
        EXPECT_EQ(set.columns, c.columns) << c.sql;
        // front() on an empty vector is undefined, so the loop must not get that far without a
        // row.
        ASSERT_FALSE(set.rows.empty()) << c.sql;
        EXPECT_EQ(set.rows.front(), c.first_row) << c.sql;
    }
}

TEST_F(EngineDoubleBuiltinStatements, ProviderListsIncludeThePreviewProvider) {
    for (const char* sql : {"SHOW PROVIDERS", "REGISTRY LIST"}) {
        // Kept in a named variable because rows is a reference into it and would dangle if taken
        // from a temporary.
        const auto result = answer(sql);
        const auto& rows = std::get<ResultSet>(result).rows;
        // Looks for the name in any position, so the order of the list does not matter. A NULL
        // cell simply compares unequal to the text.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) {
            return row[0] == "vorlane_preview";
        })) << sql;
    }
}

TEST_F(EngineDoubleBuiltinStatements, PullInstallsAndPersists) {
    const auto pulled = answer("REGISTRY PULL \"google\";");
    ASSERT_TRUE(std::holds_alternative<ResultSet>(pulled));
    // google starts out not installed, and the same statement is an error before a pull, so
    // getting its two services shows that the pull took effect in this registry.
    EXPECT_EQ(std::get<ResultSet>(answer("SHOW EXTENDED SERVICES IN \"google\"")).rows.size(), 2u);
    // Names a version, in single quotes and with an unquoted provider. This moves aws on from the
    // v25.01.00001 it starts with.
    const auto specific = answer("REGISTRY PULL aws 'v25.02.00003'");
    ASSERT_TRUE(std::holds_alternative<ResultSet>(specific));
    EXPECT_EQ(std::get<ResultSet>(specific).rows[0][1], "v25.02.00003");
    // A second Registry starts from the same fixture and the same file. The fixture alone has
    // neither google installed nor the newer aws, so whatever differs below was read back from the
    // file.
    Registry reopened(fixture(), folder_.path() / "state" / "installed.json");
    const auto providers = reopened.show_providers();
    const auto& rows = std::get<ResultSet>(providers).rows;
    // Three providers are installed at the start and google makes four. Pulling aws again replaced
    // its version instead of adding a row.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][1], "v25.02.00003");
}

TEST_F(EngineDoubleBuiltinStatements, UnknownNamesAndMalformedStatementsAreErrors) {
    // Two kinds of failure: 42704 for a well-formed statement naming something that does not
    // exist, and 42601 for a wrong shape, such as two name parts where SHOW SERVICES takes one.
    // The message names the first level that is missing along with its parents. Codes and messages
    // are compared exactly, so rewording one means changing it here.
    const struct {
        const char* sql;
        const char* code;
        const char* message;
    } cases[] = {
        {"SHOW EXTENDED SERVICES IN \"google\"", "42704", "provider \"google\" is not installed"},
        {"SHOW EXTENDED RESOURCES IN \"aws\".\"nope\"", "42704",
         "service \"nope\" not found in provider \"aws\""},
        {"DESCRIBE EXTENDED \"aws\".\"ec2\".\"nope\"", "42704",
         "resource \"nope\" not found in \"aws\".\"ec2\""},
        {"DESCRIBE METHOD EXTENDED \"aws\".\"ec2\".\"instances\".\"nope\"", "42704",
         "method \"nope\" not found in \"aws\".\"ec2\".\"instances\""},
        {"REGISTRY PULL nope", "42704", "provider \"nope\" is not in the registry"},
        {"REGISTRY PULL aws v9.9.9", "42704",
         "provider \"aws\" has no version \"v9.9.9\" in the registry"},
        {"SHOW EXTENDED SERVICES IN aws.ec2", "42601", "syntax error in SHOW statement"},
        {"DESCRIBE \"aws\".\"ec2\"", "42601", "syntax error in DESCRIBE statement"},
        {"REGISTRY FETCH aws", "42601", "syntax error in REGISTRY statement"},
    };
    for (const auto& c : cases) {
        const auto result = answer(c.sql);
        ASSERT_TRUE(std::holds_alternative<StatementError>(result)) << c.sql;
        EXPECT_EQ(std::get<StatementError>(result).code, c.code) << c.sql;
        EXPECT_EQ(std::get<StatementError>(result).message, c.message) << c.sql;
    }
}

TEST_F(EngineDoubleBuiltinStatements, OrdinarySqlIsNotBuiltIn) {
    // Calls answer_builtin itself, because answer() would count the expected empty result as a
    // failure.
    EXPECT_FALSE(answer_builtin("SELECT * FROM aws.ec2.instances", registry_, "0.9.1"));
    // Starting with the letters of SHOW is not enough; the keyword has to be a whole word.
    EXPECT_FALSE(answer_builtin("SHOWCASE", registry_, "0.9.1"));
}

}  // namespace
}  // namespace vorlane::double_engine::testing
