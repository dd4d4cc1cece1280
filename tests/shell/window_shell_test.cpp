// The window shell's logic that needs no display: configuration, content policy, asset serving,
// the page message format (the ordered outbox has tests of its own).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/app_config.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_server.hpp"
#include "shell/bridge_messages.hpp"
#include "shell/content_policy.hpp"
#include "shell/render_mode.hpp"
#include "shell/webview_folders.hpp"
#include "shell/window_icon.hpp"
#include "temp_folder.hpp"

namespace vorlane::shell {
namespace {

// The text goes through the same parser as any other configuration, so the test fails both when it
// cannot be parsed and when a value changes. ASSERT_TRUE ends the test before config is
// dereferenced without a value.
TEST(AppConfig, TheBuiltInConfigurationDescribesTheMainWindow) {
    auto config = parse_app_config(builtin_app_config_text());
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->product_name, "Vorlane Workbench");
    EXPECT_EQ(config->version, "0.1.0");
    EXPECT_EQ(config->identifier, "io.vorlane.workbench");
    EXPECT_EQ(config->window.label, "main");
    EXPECT_EQ(config->window.title, "Vorlane Workbench");
    EXPECT_EQ(config->window.width, 1360);
    EXPECT_EQ(config->window.height, 860);
    EXPECT_EQ(config->window.min_width, 960);
    EXPECT_EQ(config->window.min_height, 600);
    // A set drops equal strings, so a size of 3 proves that the links differ; two keys sharing one
    // address would leave 2.
    std::set<std::string> addresses;
    for (const char* link : {"docs", "queryLibrary", "issues"}) {
        ASSERT_TRUE(config->help_links.contains(link)) << link;
        addresses.insert(config->help_links.at(link));
    }
    EXPECT_EQ(addresses.size(), 3u);
}

TEST(WebviewFolders, TheViewsStorageFollowsTheXdgRulesOfTheRestOfTheProgram) {
    // XDG_DATA_HOME is relative, so it is passed over in favour of .local/share under HOME;
    // XDG_CACHE_HOME is absolute and is used as it stands.
    const std::map<std::string, std::string> values = {
        {"HOME", "/home/ana"}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_CACHE_HOME", "/c"}};
    // The lookup is passed in, which keeps the real environment out of the result. An unset name
    // gives nullopt, distinct from a variable set to an empty string.
    auto env = [&](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    auto folders = webview_folders("io.example.app", env);
    ASSERT_TRUE(folders) << folders.error();
    EXPECT_EQ(folders->data, "/home/ana/.local/share/io.example.app/webview");
    EXPECT_EQ(folders->cache, "/c/io.example.app/webview");
}

TEST(WebviewFolders, AreMadePrivateBeforeTheViewWritesInThem) {
    vorlane::testing::TempFolder temp;
    const WebviewFolders folders{temp / "data/io.example.app/webview",
                                 temp / "cache/io.example.app/webview"};
    // lstat reports on the path itself, not on a link's target. A path that cannot be read gives
    // 0, which matches none of the expected modes.
    auto mode = [](const std::filesystem::path& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    // The call returns something that tests true on failure, so ASSERT_FALSE here means success.
    ASSERT_FALSE(prepare_webview_folders(folders));
    // The parent of the data folder is checked too: folders created on the way down must be as
    // private as the last one.
    for (const auto& folder : {folders.data, folders.cache, folders.data.parent_path()})
        EXPECT_EQ(mode(folder), 0700u) << folder;

    // A folder an earlier run left open to others is closed again, its files kept.
    ::chmod(folders.data.c_str(), 0755);
    vorlane::testing::write_file(folders.data / "kept", "x");
    ASSERT_FALSE(prepare_webview_folders(folders));
    EXPECT_EQ(mode(folders.data), 0700u);
    EXPECT_EQ(vorlane::testing::read_file(folders.data / "kept"), "x");

    // A link the user put there is theirs: followed, not changed.
    std::filesystem::remove_all(folders.cache);
    std::filesystem::create_directory(temp / "elsewhere");
    ::chmod((temp / "elsewhere").c_str(), 0750);
    // The old cache folder had to be removed first, since a link cannot be created over an
    // existing path. The target's 0750 differs from 0700, so tightening it through the link would
    // show.
    std::filesystem::create_directory_symlink(temp / "elsewhere", folders.cache);
    ASSERT_FALSE(prepare_webview_folders(folders));
    EXPECT_EQ(mode(temp / "elsewhere"), 0750u);

    // Where nothing can be made, the failure is told.
    vorlane::testing::write_file(temp / "file", "");
    // A regular file stands where a parent folder is needed, so creation fails whatever rights the
    // test runs with.
    EXPECT_TRUE(prepare_webview_folders({temp / "file/webview", temp / "file/cache"}));
}

TEST(RenderMode, ThePageIsDrawnWithoutCompositingWhereGlWouldRunInSoftware) {
    struct Case {
        const char* what;
        std::vector<const char*> nodes;  // the files in the render node folder; empty: no folder
        std::optional<std::string> software;  // LIBGL_ALWAYS_SOFTWARE
        bool without_compositing;
    };
    // The first three rows vary the nodes with the variable unset; the other five keep a render
    // node and vary the variable, where an empty value counts as not asking for software GL.
    const std::vector<Case> cases = {
        {"no render nodes at all", {}, std::nullopt, true},
        {"a display card without a render node", {"card0"}, std::nullopt, true},
        {"a render node", {"card0", "renderD128"}, std::nullopt, false},
        {"software GL asked for with 1", {"renderD128"}, "1", true},
        {"software GL asked for with true", {"renderD128"}, "true", true},
        {"software GL declined with 0", {"renderD128"}, "0", false},
        {"software GL declined with false", {"renderD128"}, "false", false},
        {"software GL set empty", {"renderD128"}, "", false},
    };
    for (const auto& c : cases) {
        vorlane::testing::TempFolder temp;
        const auto nodes = temp / "dri";
        // With an empty list the folder stays absent, so the first row covers a missing folder
        // rather than an empty one.
        if (!c.nodes.empty())
            std::filesystem::create_directory(nodes);
        // Plain empty files take the place of device nodes, so the expected results hold only
        // while the decision does not require a real device.
        for (const char* node : c.nodes)
            vorlane::testing::write_file(nodes / node, "");
        auto env = [&](std::string_view name) -> std::optional<std::string> {
            return name == "LIBGL_ALWAYS_SOFTWARE" ? c.software : std::nullopt;
        };
        EXPECT_EQ(draw_without_compositing(env, nodes), c.without_compositing) << c.what;
    }
}

TEST(WindowIcon, TheBuiltInIconIsASquarePng) {
    const std::string_view png = builtin_window_icon_png();
    // A PNG starts with an 8-byte signature, then a 4-byte length, the 4-byte type IHDR, and 4
    // bytes each for width and height: 24 in all. This guard keeps the reads below in range, the
    // last of which ends at byte 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // PNG stores numbers with the high byte first: 00 00 01 00 reads as 256. The cast to unsigned
    // char stops a byte of 0x80 or more from being sign-extended over the bits already gathered.
    auto be32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    // Width is at offset 16 and height at 20; equal values make the icon square.
    EXPECT_EQ(be32(16), be32(20));
    EXPECT_GE(be32(16), 32u);
}

TEST(PagePermissions, GrantOnlyWhatThePageUsesAndOnlyToTheMainWindow) {
    auto permissions = parse_page_permissions(builtin_permissions_text());
    ASSERT_TRUE(permissions) << permissions.error();
    EXPECT_TRUE(permissions->allows("main", "appVersion"));
    EXPECT_TRUE(permissions->allows("main", "closeWindow"));
    // A permission needs both parts to match: here the command is granted but the window is not,
    // and on the next line it is the other way round. The size check then catches any further
    // command added to the list.
    EXPECT_FALSE(permissions->allows("other", "closeWindow"));
    EXPECT_FALSE(permissions->allows("main", "openDialog"));
    EXPECT_EQ(permissions->allowed.size(), 2u);
}

TEST(AppConfig, MalformedConfigurationIsReported) {
    // The three inputs fail in different ways: the top level is an array, required keys are
    // absent, and a command is a number instead of text.
    EXPECT_FALSE(parse_app_config("[]"));
    EXPECT_FALSE(parse_app_config(R"({"productName":"x"})"));
    EXPECT_FALSE(parse_page_permissions(R"({"windows":["main"],"allow":[1]})"));
}

TEST(ContentPolicy, DigestIsTheBase64OfSha256InQuotes) {
    // SHA-256("abc"), the standard test vector.
    EXPECT_EQ(sha256_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    // Empty input still gets a full digest: 8 characters for the opening quote and sha256-, 44 for
    // 32 bytes in Base64, and 1 for the closing quote make 53.
    EXPECT_EQ(sha256_source("").size(), 53u);
}

TEST(ContentPolicy, ScriptDigestsJoinScriptSrcAndSourcesAreReJoined) {
    // The expected text lists the directives in the map's key order. The three spaces in style-src
    // check that sources are split and joined again with single ones.
    std::map<std::string, std::string> directives = {{"default-src", "'self'"},
                                                     {"script-src", "'self'"},
                                                     {"style-src", "'self'   'unsafe-inline'"}};
    EXPECT_EQ(render_content_policy(directives, {{PolicyDigest::Kind::Script, "'sha256-x'"}}),
              "default-src 'self'; script-src 'self' 'sha256-x'; style-src 'self' 'unsafe-inline'");
    // A directive that receives a digest but lacks 'self' gets it first.
    EXPECT_EQ(
        render_content_policy({{"img-src", "data:"}}, {{PolicyDigest::Kind::Style, "'sha256-y'"}}),
        "img-src data:; style-src 'self' 'sha256-y'");
}

TEST(AppContext, ThePolicyPinsThePageScriptAndKeepsInlineStyles) {
    auto context = generate_context();
    ASSERT_TRUE(context) << context.error();
    auto script = page_script();
    ASSERT_TRUE(script);
    const auto& policy = context->content_policy;
    // The semicolon is part of the search, so script-src must end right after this one digest. The
    // digest is taken from the text page_script returns; if the policy were built from different
    // bytes, a browser would refuse the script.
    EXPECT_NE(policy.find("script-src 'self' " + sha256_source(*script) + ";"), std::string::npos)
        << policy;
    // Browsers disregard 'unsafe-inline' in a directive that also carries a digest, which is why
    // styles are listed without one.
    EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("img-src 'self' data:"), std::string::npos) << policy;
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;
}

TEST(AssetServer, UnknownPathsFallBackToTheEntryPageWithItsPolicy) {
    AssetServer server("policy");
    // The list mixes the root, an empty path, the page's name with and without its extension, an
    // unknown path, and a folder prefix that is not an asset itself. Each must succeed with the
    // page rather than give no result.
    for (const char* path : {"/", "", "/index.html", "/index", "/no/such/page", "/assets"}) {
        auto served = server.serve(path);
        ASSERT_TRUE(served) << path;
        EXPECT_EQ(served->content_type, "text/html") << path;
        EXPECT_EQ(served->content_policy, "policy") << path;
        EXPECT_NE(served->body.find("<div id=\"root\">"), std::string::npos) << path;
    }
}

TEST(AssetServer, ScriptAndStyleSheetKeepTheirTypesAndCarryNoPolicy) {
    AssetServer server("policy");
    int seen = 0;
    // Walking the embedded table instead of naming files keeps the test valid when an asset is
    // renamed; entries outside /assets/ are skipped.
    for (const auto& asset : assets::embedded_assets()) {
        if (!asset.path.starts_with("/assets/"))
            continue;
        auto served = server.serve(asset.path);
        ASSERT_TRUE(served);
        EXPECT_FALSE(served->content_policy);
        if (asset.path.ends_with(".js")) {
            EXPECT_EQ(served->content_type, "text/javascript");
        } else if (asset.path.ends_with(".css")) {
            EXPECT_EQ(served->content_type, "text/css");
        }
        ++seen;
    }
    // Without this count the test would pass even if the loop had skipped everything.
    EXPECT_EQ(seen, 2);
}

TEST(BridgeMessages, ReadsTheThreeKindsOfPageMessage) {
    auto invoke = parse_page_message(
        R"({"kind":"invoke","id":7,"command":"query_run","args":{"sql":"x","onEvent":{"__channel":3}}})");
    ASSERT_TRUE(invoke);
    const auto& call = std::get<InvokeMessage>(*invoke);
    // The page sends the id as the number 7, and it is kept as text. The channel object inside
    // args has likewise become text by the time the message is returned.
    EXPECT_EQ(call.id, "7");
    EXPECT_EQ(call.command, "query_run");
    EXPECT_EQ(call.args["onEvent"], "__CHANNEL__:3");
    EXPECT_EQ(call.args["sql"], "x");

    auto version = parse_page_message(R"({"kind":"appVersion","id":2})");
    ASSERT_TRUE(version);
    EXPECT_EQ(std::get<AppVersionMessage>(*version).id, "2");
    EXPECT_TRUE(std::holds_alternative<CloseWindowMessage>(
        *parse_page_message(R"({"kind":"closeWindow"})")));
}

TEST(BridgeMessages, OnlyWholeChannelReferencesAreRewritten) {
    // Only a is rewritten: b has a negative number and c a second key, so both stay objects and
    // reach the command as ordinary data.
    auto args = channel_references_to_text({{"a", {{"__channel", 1}}},
                                            {"b", {{"__channel", -1}}},
                                            {"c", {{"__channel", 1}, {"x", 2}}}});
    EXPECT_EQ(args["a"], "__CHANNEL__:1");
    EXPECT_TRUE(args["b"].is_object());
    EXPECT_TRUE(args["c"].is_object());
}

TEST(BridgeMessages, NativeMessagesWrapTheirJsonUnchanged) {
    // The id text goes in without quotes, so "3" returns to the page as the number 3, the form in
    // which the page sent it. The value is inserted as it stands and must already be valid JSON,
    // which is why the error text below brings its own quotes.
    EXPECT_EQ(reply_ok_message("3", "[1]"), R"({"kind":"reply","id":3,"ok":true,"value":[1]})");
    EXPECT_EQ(reply_error_message("3", R"("no")"),
              R"({"kind":"reply","id":3,"ok":false,"error":"no"})");
    EXPECT_EQ(channel_message(9, R"({"event":"rows"})"),
              R"({"kind":"channel","channel":9,"message":{"event":"rows"}})");
    // The event name is plain text that the function quotes itself, while the payload is
    // ready-made JSON.
    EXPECT_EQ(event_message("engine-status", "{}"),
              R"({"kind":"event","event":"engine-status","payload":{}})");
}

}  // namespace
}  // namespace vorlane::shell
