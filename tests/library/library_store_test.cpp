// The library store against the HTTPS file double: freshness ages, fallbacks to a copy of any
// age, caps, redirects, strict UTF-8 and the id rule.
#include "library/library_store.hpp"

#include "../downloads/file_times.hpp"
#include "../downloads/shortened_limits.hpp"
#include "async/race.hpp"
#include "https_file_server.hpp"
#include "run_on.hpp"
#include "stalling_listener.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

namespace vorlane::library {
namespace {

using doubles::Reply;
using namespace std::chrono_literals;
using testing::set_file_age;

// Where the store asks for the index under its base URL. The server's count for this path tells
// the tests whether an answer took a download.
const std::string kIndexPath = "/static/docs/query-library/index.json";

// The build id marks which copy an answer came from. Both arguments go into the JSON as they are,
// without escaping, which lets a test put broken UTF-8 into an otherwise sound index.
std::string index_text(const std::string& build, const std::string& id = "aws/ec2/list") {
    return R"({"build_id":")" + build + R"(","entries":[{"id":")" + id + R"(","title":"T"}]})";
}

// A store on an empty cache folder and a server of its own for each test. The order of the members
// matters: the server is built from its folder's path, and as destruction runs backwards, the
// store goes first, while the server, the runtime and both folders still exist.
class LibraryStoreTest : public ::testing::Test {
  protected:
    // The store is made in the body because its config needs the address and the CA file of the
    // server, which exists by then. No limits are set, so the defaults hold.
    LibraryStoreTest() : runtime_(2, 2), server_(server_folder_.path()) {
        LibraryStoreConfig config;
        config.folder = folder();
        config.base_url = server_.base_url();
        config.extra_ca_file = server_.ca_file();
        store_ = LibraryStore::create(config, runtime_.executor());
    }

    // One level below the temporary folder, so that a test can put a file beside the cache and see
    // that it is left alone.
    std::filesystem::path folder() const { return cache_.path() / "query-library"; }
    std::filesystem::path cached_index() const { return folder() / "index.json"; }
    std::filesystem::path cached_document(const std::string& name) const {
        return folder() / "documents" / name;
    }

    // The age is set last, since writing the file sets its time to now. A negative age puts the
    // time in the future.
    void seed(const std::filesystem::path& path, const std::string& text,
              std::chrono::seconds age) {
        std::filesystem::create_directories(path.parent_path());
        testing::write_file(path, text);
        set_file_age(path, age);
    }

    Result<LibraryIndex, core::IpcError> index(bool refresh = false) {
        return vorlane::testing::run_on(runtime_, store_->index(refresh));
    }
    Result<LibraryDocument, core::IpcError> document(const std::string& id) {
        return vorlane::testing::run_on(runtime_, store_->document(id));
    }

    testing::TempFolder server_folder_;
    testing::TempFolder cache_;
    async::Runtime runtime_;
    doubles::HttpsFileServer server_;
    std::shared_ptr<LibraryStore> store_;
};

TEST_F(LibraryStoreTest, AnIndexYoungerThanSixHoursIsAnsweredWithoutADownload) {
    // Six hours are 21,600 seconds, so this copy is one second short of the limit. At exactly
    // 21,600 it no longer counts as fresh and the second call downloads.
    seed(cached_index(), index_text("cached"), 21'599s);
    server_.serve(kIndexPath, Reply::ok(index_text("served")));
    auto answer = index();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->build_id, "cached");
    // False although the answer was read from the file: the flag marks a copy used because a
    // download failed, not a fresh one.
    EXPECT_FALSE(answer->from_cache);
    EXPECT_EQ(server_.count(kIndexPath), 0U);

    set_file_age(cached_index(), 21'600s);
    answer = index();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->build_id, "served");
    EXPECT_FALSE(answer->from_cache);
    EXPECT_EQ(testing::read_file(cached_index()), index_text("served"));
    // The write started the six hours again.
    answer = index();
    EXPECT_EQ(server_.count(kIndexPath), 1U);
}

TEST_F(LibraryStoreTest, AFailedDownloadFallsBackToAnIndexOfAnyAge) {
    seed(cached_index(), index_text("old"), std::chrono::hours(24 * 365));
    struct Case {
        const char* why;
        Reply reply;
    };
    // One byte over the cap of 4 × 1024 × 1024 = 4,194,304, but only declared: the body is empty
    // and the server then stalls, so counting the received bytes could not show the excess.
    Reply declared = Reply::ok("");
    declared.declared_length = 4'194'305;
    declared.stall_after_body = true;
    // Chunked, so no length is announced and the excess shows only as the body is counted.
    Reply streamed = Reply::ok(std::string(4'194'305, ' '));
    streamed.chunked = true;
    const Case cases[] = {
        {"an error status", Reply::with_status(500)},
        {"a redirect, never followed", Reply::redirect(301, "/elsewhere/index.json")},
        {"a declared length over the cap", declared},
        {"a body over the cap", streamed},
        {"a byte-order mark", Reply::ok("\xEF\xBB\xBF" + index_text("bom"))},
        {"invalid UTF-8", Reply::ok(index_text("caf\xE9"))},
        {"a null title", Reply::ok(R"({"entries":[{"id":"a/b","title":null}]})")},
    };
    // The target holds a perfectly good index. A store that followed the redirect would answer
    // "moved", and the count at the end would not be zero.
    server_.serve("/elsewhere/index.json", Reply::ok(index_text("moved")));
    for (const auto& c : cases) {
        server_.serve(kIndexPath, c.reply);
        auto answer = index(true);
        ASSERT_TRUE(answer.has_value()) << c.why;
        EXPECT_EQ(answer->build_id, "old") << c.why;
        EXPECT_TRUE(answer->from_cache) << c.why;
        // A failed download must leave the file as it was; the next case also needs it to fall
        // back on.
        EXPECT_EQ(testing::read_file(cached_index()), index_text("old")) << c.why;
    }
    EXPECT_EQ(server_.count("/elsewhere/index.json"), 0U);
}

TEST_F(LibraryStoreTest, AnIndexOfExactlyTheCapIsAccepted) {
    std::string text = index_text("exact");
    // JSON allows white space after the value, so blanks bring the text to the cap without
    // changing what it says.
    text += std::string(4'194'304 - text.size(), ' ');
    server_.serve(kIndexPath, Reply::ok(text));
    auto answer = index();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->build_id, "exact");
}

TEST_F(LibraryStoreTest, WithoutACopyToFallBackOnTheIndexFails) {
    const std::string message =
        "The query library could not be reached, and there is no earlier copy to show.";
    auto none = index();
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), core::IpcError::internal(message));
    // A copy from the future or a torn copy counts as no copy; nothing replaces it.
    seed(cached_index(), index_text("future"), -60s);
    EXPECT_EQ(index().error(), core::IpcError::internal(message));
    // Cutting the last three characters takes away the closing }]}. At one second old the file
    // would be fresh, but it cannot be parsed, so it serves neither as an answer nor as a
    // fallback.
    const std::string whole = index_text("torn");
    seed(cached_index(), whole.substr(0, whole.size() - 3), 1s);
    EXPECT_EQ(index().error(), core::IpcError::internal(message));
    // One request for each of the three calls: neither the future copy nor the torn one kept the
    // store from trying a download.
    EXPECT_EQ(server_.count(kIndexPath), 3U);
}

TEST_F(LibraryStoreTest, KeepsEntriesThatTheIdRuleDropsInTheCachedFile) {
    // The id "Bad" has a capital and no slash, so it is missing from the answer, while the
    // repeated good/one stays twice. The file gets the downloaded text itself and not the filtered
    // list written out again.
    const std::string text =
        R"({"build_id":"b","entries":[{"id":"Bad"},{"id":"good/one"},{"id":"good/one"}]})";
    server_.serve(kIndexPath, Reply::ok(text));
    auto answer = index();
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->entries.size(), 2U);
    EXPECT_EQ(answer->entries[0].id, "good/one");
    EXPECT_EQ(testing::read_file(cached_index()), text);
}

TEST_F(LibraryStoreTest, DocumentsAreFreshForADayAndAFallbackAfterwards) {
    const std::string path = "/query-library/queries/aws/ec2/list.md";
    // No query heading here, so the statement comes from the first block. The front matter is in
    // the file but not in the markdown of the answer: it is stripped on reading.
    const std::string cached = "---\ntitle: c\n---\n# Cached\n```sql\nSELECT 'cached'\n```\n";
    seed(cached_document("aws__ec2__list.md"), cached, 86'399s);
    server_.serve(path, Reply::ok("# Served\n## Query\n```sql\nSELECT 'served'\n```\n"));
    auto fresh = document("aws/ec2/list");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->id, "aws/ec2/list");
    EXPECT_EQ(fresh->markdown, "# Cached\n```sql\nSELECT 'cached'\n```\n");
    EXPECT_EQ(fresh->statement, "SELECT 'cached'");
    EXPECT_EQ(server_.count(path), 0U);

    // A day is 86,400 seconds. The copy has just reached that age, so the server is asked, and its
    // 404 leads back to the same copy.
    set_file_age(cached_document("aws__ec2__list.md"), 86'400s);
    server_.serve(path, Reply::with_status(404));
    auto stale = document("aws/ec2/list");
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(stale->statement, "SELECT 'cached'");
    EXPECT_EQ(server_.count(path), 1U);

    // Falling back did not renew the copy's age, so this call asks the server again and now
    // replaces the file.
    server_.serve(path, Reply::ok("# Served\n## Query\n```sql\nSELECT 'served'\n```\n"));
    auto served = document("aws/ec2/list");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->statement, "SELECT 'served'");
    EXPECT_EQ(testing::read_file(cached_document("aws__ec2__list.md")),
              "# Served\n## Query\n```sql\nSELECT 'served'\n```\n");
}

TEST_F(LibraryStoreTest, ADocumentThatCannotBeHadFailsWithItsId) {
    // The mark stays in the markdown. An index that begins with one is refused, because there the
    // text has to parse as JSON.
    Reply bom = Reply::ok("\xEF\xBB\xBF# ok");  // UTF-8 with a mark is still text
    server_.serve("/query-library/queries/with/bom.md", bom);
    server_.serve("/query-library/queries/not/utf8.md", Reply::ok("caf\xE9"));
    // The cap for a document is 512 × 1024 = 524,288 bytes. This one is a byte longer and comes in
    // chunks without a declared length; exact/cap below just fits.
    Reply long_one = Reply::ok(std::string(524'289, 'x'));
    long_one.chunked = true;
    server_.serve("/query-library/queries/too/long.md", long_one);
    server_.serve("/query-library/queries/exact/cap.md", Reply::ok(std::string(524'288, 'x')));

    auto with_bom = document("with/bom");
    ASSERT_TRUE(with_bom.has_value());
    EXPECT_EQ(with_bom->markdown, "\xEF\xBB\xBF# ok");
    EXPECT_TRUE(document("exact/cap").has_value());
    // Broken UTF-8, too long a body and a path that is not served all end in the same message,
    // which names the id but not the cause.
    for (const char* id : {"not/utf8", "too/long", "never/served"}) {
        auto failed = document(id);
        ASSERT_FALSE(failed.has_value()) << id;
        EXPECT_EQ(failed.error(),
                  core::IpcError::internal("The query library entry " + std::string(id) +
                                           " could not be fetched."));
    }
    EXPECT_FALSE(std::filesystem::exists(cached_document("not__utf8.md")));
}

TEST_F(LibraryStoreTest, RefusedIdsTouchNoFileAndNoServer) {
    // A file beside the cache folder that a path built from a bad id could name.
    seed(cache_.path() / "outside.md", "---\n", 1s);
    // The fresh file of the valid id a/b. If a/b/ were trimmed, a//b collapsed or the id with a
    // nul cut off there, the store would find this file and answer where it has to refuse.
    seed(cached_document("a__b.md"), "# inside", 1s);
    struct Case {
        std::string id;
        std::string shown;
    };
    const Case cases[] = {
        {"/", "/"},
        {"/a/b", "/a/b"},
        {"a/b/", "a/b/"},
        {"a//b", "a//b"},
        {"../outside", "../outside"},
        {"a/../../outside", "a/../../outside"},
        {"a\\..\\outside", "a\\\\..\\\\outside"},
        {std::string("a/b\0c", 5), "a/b\\u{0}c"},
        {"a/" + std::string(199, 'x'), "a/" + std::string(199, 'x')},
        {"a/b\tc", "a/b\\tc"},
    };
    for (const auto& c : cases) {
        auto refused = document(c.id);
        ASSERT_FALSE(refused.has_value()) << c.shown;
        EXPECT_EQ(refused.error(),
                  core::IpcError::internal("'" + c.shown + "' is not a query library entry."));
    }
    // Connections, not requests for one path: a refused id must not even reach the server.
    EXPECT_EQ(server_.connections(), 0U);
    std::size_t outside = 0;
    // Looks at the top level only, where a path leading out of the cache folder by one step would
    // leave its file.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(cache_.path()))
        ++outside;
    EXPECT_EQ(outside, 2U);  // query-library and outside.md, nothing new
    EXPECT_EQ(testing::read_file(cache_.path() / "outside.md"), "---\n");
}

TEST_F(LibraryStoreTest, RefreshDownloadsPastAFreshIndexAndFallsBackToIt) {
    // An hour old, so a plain call would be answered from the file; it takes the refresh to reach
    // the server.
    seed(cached_index(), index_text("cached"), 1h);
    server_.serve(kIndexPath, Reply::ok(index_text("served")));
    auto refreshed = index(true);
    ASSERT_TRUE(refreshed.has_value());
    EXPECT_EQ(refreshed->build_id, "served");
    EXPECT_FALSE(refreshed->from_cache);
    EXPECT_EQ(server_.count(kIndexPath), 1U);

    // The fresh copy the download just wrote, answered again when the library is out of reach.
    server_.serve(kIndexPath, Reply::with_status(503));
    auto offline = index(true);
    ASSERT_TRUE(offline.has_value());
    // The copy is as new as can be, yet the flag is true, since the refresh asked for a download
    // and that failed.
    EXPECT_EQ(offline->build_id, "served");
    EXPECT_TRUE(offline->from_cache);
    EXPECT_EQ(server_.count(kIndexPath), 2U);
}

TEST_F(LibraryStoreTest, EachLimitEndsADownloadFromAHostThatNeverAnswers) {
    doubles::StallingListener stalling;
    seed(cached_index(), index_text("old"), std::chrono::hours(24 * 365));
    // Two days old, past the one day for documents. A document call has no refresh flag, so only a
    // stale copy makes it go to the network.
    seed(cached_document("aws__ec2__list.md"), "# Old\n", std::chrono::hours(24 * 2));
    for (const auto& c : testing::kEachLimitShortened) {
        // A new store for each set of limits, over the same cache folder; the fixture's own store
        // is not used here.
        LibraryStoreConfig config;
        config.folder = folder();
        config.base_url = stalling.https_url();
        config.limits = c.limits;
        const auto store = LibraryStore::create(config, runtime_.executor());
        constexpr auto guard = testing::kShortenedLimitGuard;
        // Two layers come back: the outer one is empty when the guard ran out before the store
        // answered, the inner one is the store's own result. Hence the two checks, and the guard
        // keeps a limit that does not work from hanging the test.
        auto answer =
            vorlane::testing::run_on(runtime_, async::with_timeout(store->index(true), guard));
        ASSERT_TRUE(answer.has_value()) << c.limit << ": no answer in time";
        ASSERT_TRUE(answer->has_value()) << c.limit;
        EXPECT_TRUE((*answer)->from_cache) << c.limit;
        EXPECT_EQ((*answer)->build_id, "old") << c.limit;
        auto document = vorlane::testing::run_on(
            runtime_, async::with_timeout(store->document("aws/ec2/list"), guard));
        ASSERT_TRUE(document.has_value()) << c.limit << ": no answer in time";
        ASSERT_TRUE(document->has_value()) << c.limit;
        EXPECT_EQ((*document)->markdown, "# Old\n") << c.limit;
    }
    // Each pass asks the network twice, for the index and then for the document, so this total
    // changes with the number of entries in kEachLimitShortened.
    EXPECT_EQ(stalling.connections(), 4U);
}

}  // namespace
}  // namespace vorlane::library
