// The icon store against the HTTPS file double: catalogue sources in order, icon cache ages,
// redirects, caps, the memo and the engine's own mark.
#include "icons/icon_store.hpp"
#include "icons/builtin_data.hpp"
#include "icons/image_type.hpp"

#include "../downloads/file_times.hpp"
#include "../downloads/shortened_limits.hpp"
#include "async/race.hpp"
#include "https_file_server.hpp"
#include "image_bytes.hpp"
#include "plain_listener.hpp"
#include "run_on.hpp"
#include "stalling_listener.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

namespace vorlane::icons {
namespace {

using doubles::Reply;
using namespace std::chrono_literals;
using testing::set_file_age;

// A PNG header followed by filler, 39 bytes in all: enough for its type and its size of 64 by 64
// to be read, but not a picture that would decode.
const std::string kPng = test_images::png_of(64, 64);

// Builds a catalogue of one category as JSON text. The key "acme" gives the name "acme Inc", a
// link to the host acme-provider.vorlane.io and the icon /img/providers/acme/acme.png; `invert`
// goes to each entry alike. Keys are pasted in unescaped, so one with a quote in it would break
// the JSON.
std::string catalogue_of(std::initializer_list<std::string> keys, bool invert = false) {
    std::string providers;
    for (const auto& key : keys) {
        if (!providers.empty())
            providers += ",";
        providers += R"({"name":")" + key + R"( Inc","href":"https://)" + key +
                     R"(-provider.vorlane.io/","icon":"/img/providers/)" + key + "/" + key +
                     R"(.png","invertOnDark":)" + (invert ? "true" : "false") + "}";
    }
    return R"([{"id":"c","name":"C","providers":[)" + providers + "]}]";
}

std::string icon_path(const std::string& key) {
    return "/img/providers/" + key + "/" + key + ".png";
}

// Gives each test a cache folder, a runtime and an HTTPS server of its own; GoogleTest builds a
// new fixture per test, so neither cached files nor request counts carry over. Tests arrange the
// disk with seed() and the network with serve_icon() or server_.serve(), then ask through icons().
// That order matters, because a store remembers what it has already looked up.
class IconStoreTest : public ::testing::Test {
  protected:
    IconStoreTest() : runtime_(2, 4), server_(server_folder_.path()) {}

    IconStoreConfig config() const {
        IconStoreConfig made;
        made.folder = folder();
        made.sources = {server_.base_url() + "/providers.json", server_.base_url()};
        made.extra_ca_file = server_.ca_file();
        return made;
    }
    std::shared_ptr<IconStore> store(const IconStoreConfig& with) {
        return IconStore::create(with, runtime_.executor());
    }
    std::shared_ptr<IconStore> store() { return store(config()); }

    ProviderIcons icons(const std::shared_ptr<IconStore>& on, std::vector<std::string> names) {
        return vorlane::testing::run_on(runtime_, on->provider_icons(std::move(names)));
    }
    // Makes a new store per call, as a new run would: files on disk carry over to it, remembered
    // lookups and a loaded catalogue do not.
    ProviderIcons icons(std::vector<std::string> names) { return icons(store(), std::move(names)); }

    std::filesystem::path folder() const { return cache_.path() / "provider-icons"; }
    std::filesystem::path cached_catalogue() const { return folder() / "providers.json"; }
    // Mirrors how the store flattens an icon path: the leading slash goes and the others become
    // underscores, so /img/providers/acme/acme.png is cached as img_providers_acme_acme.png.
    std::filesystem::path cached_icon(const std::string& key) const {
        return folder() / "icons" / ("img_providers_" + key + "_" + key + ".png");
    }

    // The age is set last because writing the file would reset its modification time. A negative
    // age puts that time in the future.
    void seed(const std::filesystem::path& path, const std::string& bytes,
              std::chrono::seconds age) {
        std::filesystem::create_directories(path.parent_path());
        testing::write_file(path, bytes);
        set_file_age(path, age);
    }

    void serve_icon(const std::string& key, const std::string& bytes = kPng) {
        server_.serve(icon_path(key), Reply::ok(bytes, "image/png"));
    }

    // Members are built in this order and destroyed in reverse: the server needs its folder's path
    // when it is constructed, and it goes before that folder and the runtime do.
    testing::TempFolder server_folder_;
    testing::TempFolder cache_;
    async::Runtime runtime_;
    doubles::HttpsFileServer server_;
};

// At 23 hours the copy is still fresh, while the 25 hours of the next test are too many. The name
// and the true invert flag come from the seeded file.
TEST_F(IconStoreTest, AFreshCatalogueIsUsedWithoutADownload) {
    seed(cached_catalogue(), catalogue_of({"acme"}, true), 23h);
    serve_icon("acme");
    const auto answer = icons({"Acme"});
    ASSERT_EQ(answer.count("Acme"), 1U);
    EXPECT_EQ(answer.at("Acme"),
              (ProviderIcon{image_data_url("image/png", kPng), true, "acme Inc"}));
    EXPECT_EQ(server_.count("/providers.json"), 0U);
    // The icon was downloaded and cached under its flattened name.
    EXPECT_EQ(testing::read_file(cached_icon("acme")), kPng);
}

// Both icons are served, so acme's absence is due to the catalogue alone: the download replaces
// the stale copy outright, and the two are not merged.
TEST_F(IconStoreTest, AStaleCatalogueIsReplacedByADownloadThatReads) {
    seed(cached_catalogue(), catalogue_of({"acme"}), 25h);
    const std::string fresh = catalogue_of({"beta"});
    server_.serve("/providers.json", Reply::ok(fresh, "application/json"));
    serve_icon("acme");
    serve_icon("beta");
    const auto answer = icons({"acme", "beta"});
    EXPECT_EQ(answer.count("acme"), 0U);
    EXPECT_EQ(answer.count("beta"), 1U);
    EXPECT_EQ(testing::read_file(cached_catalogue()), fresh);
}

TEST_F(IconStoreTest, AFailedDownloadFallsBackToACatalogueOfAnyAge) {
    seed(cached_catalogue(), catalogue_of({"acme"}), std::chrono::hours(24 * 400));
    server_.serve("/providers.json", Reply::with_status(503));
    serve_icon("acme");
    EXPECT_EQ(icons({"acme"}).count("acme"), 1U);
    // One request shows that the download was tried before the copy of 400 days was used.
    EXPECT_EQ(server_.count("/providers.json"), 1U);
}

TEST_F(IconStoreTest, UnusableCataloguesGiveWayToTheBuiltInCopy) {
    struct Case {
        const char* why;
        std::string cached;
        std::chrono::seconds age;
        Reply download;
    };
    // The spoiled catalogues name no key but acme, so acme in an answer would mean that a bad
    // source was accepted, while aws shows that the last source was reached.
    const std::string usable = catalogue_of({"acme"});
    const Case cases[] = {
        {"a copy from the future", usable, -60s, Reply::with_status(404)},
        {"a torn copy", usable.substr(0, usable.size() / 2), 1h, Reply::with_status(404)},
        {"a download that is not UTF-8", "", 0s, Reply::ok(catalogue_of({"acme"}) + "\xFF")},
        {"a download without usable entries", "", 0s, Reply::ok(R"([{"providers":[]}])")},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder());
        if (!c.cached.empty())
            seed(cached_catalogue(), c.cached, c.age);
        server_.serve("/providers.json", c.download);
        serve_icon("acme");
        serve_icon("aws");
        const auto answer = icons({"acme", "aws"});
        EXPECT_EQ(answer.count("acme"), 0U) << c.why;
        EXPECT_EQ(answer.count("aws"), 1U) << c.why;  // in the built-in copy
        // A rejected download must not reach the disk, where the next run would find it as a
        // cached copy. Cases that seed a file are left out, since theirs exists already.
        if (c.cached.empty()) {
            EXPECT_FALSE(std::filesystem::exists(cached_catalogue())) << c.why;
        }
    }
}

TEST_F(IconStoreTest, IconFilesAreFreshForThirtyDaysAndAFallbackAfterwards) {
    seed(cached_catalogue(), catalogue_of({"fresh", "stale", "lost", "html"}), 1h);
    // The suffix leaves the header intact, so the store still sees a PNG of 64 by 64, while the
    // different bytes show in data_url whether the cached or the served copy was used.
    const std::string old_png = kPng + " old";
    seed(cached_icon("fresh"), old_png, std::chrono::hours(24 * 29));
    seed(cached_icon("stale"), old_png, std::chrono::hours(24 * 31));
    seed(cached_icon("lost"), old_png, std::chrono::hours(24 * 31));
    // Well within its age, but its bytes are no image, so it counts as absent: a download is
    // tried, and after the 500 nothing is left to fall back on.
    seed(cached_icon("html"), "<html>error page</html>", 1h);
    serve_icon("fresh");
    serve_icon("stale");
    server_.serve(icon_path("lost"), Reply::ok("<html>an error page sent as 200</html>"));
    server_.serve(icon_path("html"), Reply::with_status(500));

    const auto answer = icons({"fresh", "stale", "lost", "html"});
    EXPECT_EQ(answer.at("fresh").data_url, image_data_url("image/png", old_png));
    EXPECT_EQ(server_.count(icon_path("fresh")), 0U);
    EXPECT_EQ(answer.at("stale").data_url, image_data_url("image/png", kPng));
    EXPECT_EQ(testing::read_file(cached_icon("stale")), kPng);
    EXPECT_EQ(answer.at("lost").data_url, image_data_url("image/png", old_png));
    EXPECT_EQ(testing::read_file(cached_icon("lost")), old_png);  // the error page is not kept
    EXPECT_EQ(answer.count("html"), 0U);                          // not an image, even cached
    EXPECT_EQ(server_.count(icon_path("html")), 1U);
}

TEST_F(IconStoreTest, PicturesTooLargeToShowAreNeitherKeptNorUsed) {
    seed(cached_catalogue(), catalogue_of({"huge", "fallback", "cachedhuge", "svg"}), 1h);
    // Just a header that claims 11,500 pixels a side. It is only 39 bytes long, so the pixel limit
    // has to refuse it, not the download cap.
    const std::string huge = test_images::png_of(11'500, 11'500);
    const std::string old_ico = test_images::ico_of({{{0, 0}, "bmp"}});
    serve_icon("huge", huge);
    // One side over 1024 is enough for a refusal. The cached icon is 31 days old, so this download
    // is tried first, and the old file has to outlive it.
    serve_icon("fallback", test_images::webp_vp8x_of(2048, 16));
    seed(cached_icon("fallback"), old_ico, std::chrono::hours(24 * 31));
    // A cached file of that size counts as no file: the download is tried, and fails.
    seed(cached_icon("cachedhuge"), test_images::jpeg_of(640, 4000), 1h);
    server_.serve(icon_path("cachedhuge"), Reply::with_status(404));
    // An SVG has no pixel size: only the download cap bounds it.
    serve_icon("svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="99999" height="99999"/>)");

    const auto answer = icons({"huge", "fallback", "cachedhuge", "svg"});
    EXPECT_EQ(answer.count("huge"), 0U);
    EXPECT_FALSE(std::filesystem::exists(cached_icon("huge")));
    EXPECT_EQ(answer.at("fallback").data_url, image_data_url("image/x-icon", old_ico));
    EXPECT_EQ(testing::read_file(cached_icon("fallback")), old_ico);
    EXPECT_EQ(answer.count("cachedhuge"), 0U);
    EXPECT_EQ(server_.count(icon_path("cachedhuge")), 1U);
    EXPECT_EQ(answer.count("svg"), 1U);
}

TEST_F(IconStoreTest, FollowsThreeRedirectsToAnIconButNotFour) {
    seed(cached_catalogue(), catalogue_of({"three", "four"}), 1h);
    // "three" passes /hop/2 and /hop/3 to reach the picture on its third redirect. "four" starts
    // one hop earlier, at /hop/1, so the redirect from /hop/3 is its fourth.
    server_.serve(icon_path("three"), Reply::redirect(302, "/hop/2"));
    server_.serve(icon_path("four"), Reply::redirect(301, "/hop/1"));
    server_.serve("/hop/1", Reply::redirect(302, "/hop/2"));
    server_.serve("/hop/2", Reply::redirect(307, "/hop/3"));
    server_.serve("/hop/3", Reply::redirect(308, "/img/final.png"));
    server_.serve("/img/final.png", Reply::ok(kPng));
    const auto answer = icons({"three", "four"});
    EXPECT_EQ(answer.count("three"), 1U);
    EXPECT_EQ(answer.count("four"), 0U);
    EXPECT_EQ(server_.count("/img/final.png"), 1U);
}

TEST_F(IconStoreTest, ARedirectToPlainHttpIsNeverFollowed) {
    // Its address is loopback, a host for which scheme_allowed can accept plain http, so the
    // refusal of such a redirect has to hold even there. Counting connections tells a redirect not
    // followed from a picture fetched and then dropped.
    doubles::PlainListener plain;
    seed(cached_catalogue(), catalogue_of({"acme"}), 1h);
    server_.serve(icon_path("acme"),
                  Reply::redirect(
                      302, "http://127.0.0.1:" + std::to_string(plain.port()) + icon_path("acme")));
    EXPECT_EQ(icons({"acme"}).count("acme"), 0U);
    EXPECT_EQ(plain.connections(), 0U);
}

TEST_F(IconStoreTest, IconDownloadsAreCappedAtHalfAMebibyte) {
    seed(cached_catalogue(), catalogue_of({"exact", "declared", "streamed"}), 1h);
    // Filler brings the 39 bytes of kPng up to 524,288, which is 512 times 1024. A body of exactly
    // the cap is accepted; the two replies below go over it by one byte.
    const std::string exact = kPng + std::string(524'288 - kPng.size(), 'x');
    serve_icon("exact", exact);
    Reply declared = Reply::ok(exact);
    declared.declared_length = 524'289;  // and then the body never comes
    declared.stall_after_body = true;
    declared.body.clear();
    server_.serve(icon_path("declared"), declared);
    // A chunked reply declares no length, so the cap has to be applied to the bytes as they
    // arrive: 524,288 and one more.
    Reply streamed = Reply::ok(exact + "y");
    streamed.chunked = true;
    server_.serve(icon_path("streamed"), streamed);
    const auto answer = icons({"exact", "declared", "streamed"});
    EXPECT_EQ(answer.count("exact"), 1U);
    EXPECT_EQ(answer.count("declared"), 0U);
    EXPECT_EQ(answer.count("streamed"), 0U);
}

TEST_F(IconStoreTest, RemembersEveryLookupMissesIncludedForTheRun) {
    seed(cached_catalogue(), catalogue_of({"acme"}), 1h);
    const auto shared = store();
    EXPECT_TRUE(icons(shared, {}).empty());
    EXPECT_EQ(server_.requests().size(), 0U);

    EXPECT_EQ(icons(shared, {"acme", "unknown"}).size(), 0U);  // the icon is not there yet
    serve_icon("acme");
    // Taken after the first lookups, so the next call must add nothing to it. The icon is served
    // by now, but the earlier miss stands, and "ACME " shares it because it reduces to the same
    // key.
    const auto requests = server_.requests().size();
    EXPECT_EQ(icons(shared, {"acme", "ACME ", "unknown"}).size(), 0U);
    EXPECT_EQ(server_.requests().size(), requests);
    // The catalogue itself is read once per run: a changed file goes unnoticed.
    seed(cached_catalogue(), catalogue_of({"acme", "later"}), 1h);
    serve_icon("later");
    EXPECT_EQ(icons(shared, {"later"}).size(), 0U);
    // A new store (a new run) sees both.
    EXPECT_EQ(icons({"acme", "later"}).size(), 2U);
}

TEST_F(IconStoreTest, NamesAreKeptAsSentAndShareTheirKeysIcon) {
    seed(cached_catalogue(), catalogue_of({"aws_native"}), 1h);
    seed(cached_icon("aws_native"), kPng, 1h);
    // The spellings reduce to the key aws_native: spaces around it go, case is ignored and a
    // hyphen reads as an underscore. The answer is keyed by the spelling sent, so the repeated
    // AWS-Native leaves three entries for four names.
    const auto answer = icons({"AWS-Native", " aws_native ", "aws_native", "AWS-Native"});
    ASSERT_EQ(answer.size(), 3U);
    EXPECT_EQ(answer.at("AWS-Native"), answer.at(" aws_native "));
    EXPECT_EQ(answer.at("aws_native").display_name, "aws_native Inc");
}

TEST_F(IconStoreTest, TheEnginesProviderGetsTheBuiltInMarkUnlessTheCatalogueHasItsIcon) {
    const auto mark =
        ProviderIcon{image_data_url("image/png", builtin_provider_mark()), false, "Vorlane"};
    EXPECT_EQ(sniff_image_type(builtin_provider_mark()), "image/png");
    // The mark goes to vorlane itself and to names that continue it after a separator, such as
    // vorlane_preview; vorlanex merely begins with the same letters.
    auto answer = icons({"vorlane_preview", "Vorlane", "vorlanex"});
    EXPECT_EQ(answer.at("vorlane_preview"), mark);
    EXPECT_EQ(answer.at("Vorlane"), mark);
    EXPECT_EQ(answer.count("vorlanex"), 0U);

    std::filesystem::remove_all(folder());
    seed(cached_catalogue(), catalogue_of({"vorlane"}, true), 1h);
    seed(cached_icon("vorlane"), kPng, 1h);
    // The catalogue's entry wins for its own key, with a true invert flag where the mark has
    // false. It does not extend to vorlane-cloud, which has no entry.
    answer = icons({"vorlane", "vorlane-cloud"});
    EXPECT_EQ(answer.at("vorlane"),
              (ProviderIcon{image_data_url("image/png", kPng), true, "vorlane Inc"}));
    EXPECT_EQ(answer.at("vorlane-cloud"), mark);
}

TEST_F(IconStoreTest, TheImageTypeComesFromTheBytesNotTheName) {
    // Both the path and the Content-Type say ICO while the bytes are a PNG. The icon's folder is
    // called example, so it is not the icon path that matches the name ico.
    seed(cached_catalogue(),
         R"([{"providers":[{"name":"Ico","href":"https://ico-provider.vorlane.io",)"
         R"("icon":"/img/providers/example/logo.ico"}]}])",
         1h);
    server_.serve("/img/providers/example/logo.ico", Reply::ok(kPng, "image/x-icon"));
    const auto answer = icons({"ico"});
    EXPECT_EQ(answer.at("ico").data_url, image_data_url("image/png", kPng));
    EXPECT_TRUE(std::filesystem::exists(folder() / "icons" / "img_providers_example_logo.ico"));
}

TEST_F(IconStoreTest, TheLookupsOfOneCallWaitOnTheNetworkTogether) {
    doubles::StallingListener stalling;
    seed(cached_catalogue(), catalogue_of({"one", "two", "three"}), 1h);
    auto held = config();
    held.sources.icon_base_url = stalling.https_url();
    // An hour each, so that neither limit ends a held download while the test waits for three at
    // once.
    held.limits = {std::chrono::hours(1), std::chrono::hours(1)};
    const auto shared = store(held);
    auto answer =
        vorlane::testing::start_on(runtime_, shared->provider_icons({"one", "two", "three"}));
    // Lookups one after another would put one download at a time on the network.
    vorlane::testing::wait_until([&] { return stalling.held() == 3; });
    // Has to come before get(), which would otherwise wait on the held downloads. The released
    // connections bring no picture, so the answer is empty.
    stalling.release();
    EXPECT_TRUE(answer.get().empty());
}

TEST_F(IconStoreTest, TheCatalogueIsLoadedOncePerRunEvenWhenItCannotBeCached) {
    // A file where the cache folder should be: no cache file can be written, so every load would
    // have to download the catalogue again.
    testing::write_file(folder(), "not a folder");
    server_.serve("/providers.json", Reply::ok(catalogue_of({"one", "two", "three", "four"})));
    for (const char* key : {"one", "two", "three", "four"})
        serve_icon(key);
    const auto shared = store();
    // Three lookups in one call share a single load of the catalogue, and the later call reuses
    // it. The icons are answered although they cannot be cached either.
    EXPECT_EQ(icons(shared, {"one", "two", "three"}).size(), 3U);
    EXPECT_EQ(icons(shared, {"four"}).size(), 1U);
    EXPECT_EQ(server_.count("/providers.json"), 1U);
}

TEST_F(IconStoreTest, EachLimitEndsADownloadFromAHostThatNeverAnswers) {
    doubles::StallingListener stalling;
    // Both cached files are stale, so each leads to a download attempt and each is there to fall
    // back on when that attempt ends.
    seed(cached_catalogue(), catalogue_of({"acme"}), 25h);
    const std::string old_png = kPng + " old";
    seed(cached_icon("acme"), old_png, std::chrono::hours(24 * 31));
    for (const auto& c : testing::kEachLimitShortened) {
        auto stalled = config();
        stalled.sources = {stalling.https_url() + "/providers.json", stalling.https_url()};
        stalled.limits = c.limits;
        // A new store for each case: a shared one would answer the second from memory, without
        // meeting the shortened limit.
        const auto shared = store(stalled);
        // The guard bounds the wait, so a limit that fails to fire gives a failed assertion and
        // not a hanging test.
        auto answer = vorlane::testing::run_on(
            runtime_,
            async::with_timeout(shared->provider_icons({"acme"}), testing::kShortenedLimitGuard));
        ASSERT_TRUE(answer.has_value()) << c.limit << ": no answer in time";
        ASSERT_EQ(answer->count("acme"), 1U) << c.limit;
        EXPECT_EQ(answer->at("acme").data_url, image_data_url("image/png", old_png)) << c.limit;
    }
    EXPECT_EQ(stalling.connections(), 4U);  // the catalogue and the icon, twice
}

}  // namespace
}  // namespace vorlane::icons
