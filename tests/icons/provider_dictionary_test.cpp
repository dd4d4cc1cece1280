// The catalogue reader and the dictionary's rules, from small catalogue texts.
#include "icons/provider_dictionary.hpp"
#include "icons/builtin_data.hpp"
#include "icons/provider_key.hpp"

#include <gtest/gtest.h>

namespace vorlane::icons {
namespace {

// One category holding the given provider objects.
std::string catalogue(const std::string& providers) {
    // The text is pasted in raw, so several objects joined by commas make several providers, and
    // text that is no object at all gives a malformed provider: catalogue("[]") holds one that is
    // an array.
    return R"([{"id":"c","name":"C","providers":[)" + providers + "]}]";
}

std::string provider(const std::string& key, const std::string& extra = "") {
    return R"({"name":")" + key + R"(","href":"https://)" + key +
           R"(-provider.vorlane.io/","icon":"/img/providers/)" + key + "/" + key + R"(.png")" +
           extra + "}";
}

TEST(ProviderKey, TrimsLowersAsciiAndTurnsDashesIntoUnderscores) {
    EXPECT_EQ(provider_key("  AWS-Native\t"), "aws_native");
    // The no-break space and the ideographic space are trimmed like ASCII blanks, but only ASCII
    // letters are lowered: the leading Ö keeps its case while X becomes x.
    EXPECT_EQ(provider_key("\u00A0Ökonom-X\u3000"), "Ökonom_x");
    EXPECT_EQ(provider_key("   "), "");
    EXPECT_TRUE(is_engine_provider_key(provider_key("Vorlane")));
    EXPECT_TRUE(is_engine_provider_key(provider_key("vorlane-preview")));
    // Beginning with the engine's name is not enough: "vorlane_preview" counts as an engine key,
    // "vorlanex" does not.
    EXPECT_FALSE(is_engine_provider_key("vorlanex"));
}

TEST(ProviderDictionary, RefusesTheWholeDocumentOnAnyFault) {
    struct Case {
        const char* why;
        std::string text;
        std::string message_part;
    };
    // One fault discards everything, even when a usable provider came before it, as in the rows
    // with trailing text and with a byte-order mark. Each message part is specific enough to show
    // that the intended rule refused the text and not some other one.
    const Case cases[] = {
        {"empty text", "", "not a provider dictionary: "},
        {"an object", "{}", "expected a sequence"},
        {"text after the array", catalogue(provider("aws")) + " x", "trailing characters"},
        {"a byte-order mark", "\xEF\xBB\xBF" + catalogue(provider("aws")), "expected value"},
        {"null providers", R"([{"providers":null}])", "invalid type: null"},
        {"a category that is a string", R"(["cloud"])", "struct RawCategory"},
        {"a provider that is an array", catalogue("[]"), "struct RawProvider"},
        {"a null name", catalogue(R"({"name":null,"icon":"/img/a.png"})"), "invalid type: null"},
        {"a numeric icon", catalogue(R"({"icon":5})"), "expected a string"},
        {"a string flag", catalogue(R"({"icon":"/img/a.png","invertOnDark":"yes"})"),
         "expected a boolean"},
        {"an alias that is no string", catalogue(R"({"icon":"/img/a.png","registryAliases":[1]})"),
         "expected a string"},
        {"a provider key given twice", catalogue(R"({"icon":"/img/a.png","icon":"/img/b.png"})"),
         "duplicate field"},
        {"providers given twice", R"([{"providers":[],"providers":[]}])", "duplicate field"},
    };
    for (const auto& c : cases) {
        auto built = build_provider_dictionary(c.text);
        // Stops the test here on an unexpected success, because error() below may only be read
        // from a failed result.
        ASSERT_FALSE(built.has_value()) << c.why;
        EXPECT_TRUE(built.error().starts_with("not a provider dictionary: ")) << c.why;
        EXPECT_NE(built.error().find(c.message_part), std::string::npos)
            << c.why << ": " << built.error();
        // A reading fault carries its position after the message, so the specific part is searched
        // for rather than compared with the whole text.
        EXPECT_NE(built.error().find(" at line "), std::string::npos) << c.why;
    }
}

TEST(ProviderDictionary, WithoutAUsableProviderThereIsNoDictionary) {
    // These texts are all well formed. A category may leave out its providers, although a null
    // there is refused as a fault, and a provider with a good site key but no icon adds nothing.
    const std::string empty_cases[] = {
        "[]",
        R"([{"id":"c"},{"providers":[]}])",
        catalogue(R"({"name":"x","href":"https://x-provider.vorlane.io"})"),
    };
    for (const auto& text : empty_cases) {
        auto built = build_provider_dictionary(text);
        ASSERT_FALSE(built.has_value()) << text;
        // The whole message is compared: it has neither the prefix nor the position of a reading
        // fault, which keeps the two kinds of failure apart.
        EXPECT_EQ(built.error(), "the provider dictionary has no usable entries");
    }
}

TEST(ProviderDictionary, KeepsOnlyUsableIconPaths) {
    struct Case {
        std::string icon;
        bool usable;
    };
    // The extension is matched without regard to case. Two dots in a row, an empty path segment, a
    // blank, a percent sign and a non-ASCII letter are each refused, and the path must start with
    // /img/ including its second slash, so /imgx/ fails.
    const Case cases[] = {
        {"/img/providers/x/logo.PNG", true},
        {"/img/a.svg", true},
        {"/img/a.jpeg", true},
        {"/img/a.webp", true},
        {"/img/a.ico", true},
        {"/img/a..b.png", false},
        {"/img//a.png", false},
        {"/img/a.gif", false},
        {"/img/a", false},
        {"/imgx/a.png", false},
        {"/img/a b.png", false},
        {"img/a.png", false},
        {"/img/a%20.png", false},
        {"/img/ä.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usable_icon_path(c.icon), c.usable) << c.icon;

    // The icon's outer blanks are trimmed before the check and the trimmed path is what gets
    // stored. X has no href, so its key "x" comes from the icon's folder. Y's .gif is unusable,
    // and that drops its site key "y" and its alias "why" as well.
    auto built = build_provider_dictionary(
        catalogue(R"({"name":" X ","icon":"  /img/providers/x/logo.PNG  "},)"
                  R"({"name":"Y","href":"https://y-provider.vorlane.io","icon":"/img/y.gif",)"
                  R"("registryAliases":["why"]})"));
    ASSERT_TRUE(built.has_value()) << built.error();
    ASSERT_EQ(built->size(), 1U);  // Y contributes no key at all
    // Unlike the icon, the name is kept exactly as written, blanks included.
    EXPECT_EQ(built->at("x"), (DictionaryEntry{" X ", "/img/providers/x/logo.PNG", false}));
}

TEST(ProviderDictionary, ReadsSiteKeysOnlyFromHttpsHostsOnTheProviderDomain) {
    struct Case {
        std::string href;
        std::optional<std::string> key;
    };
    // The host ends at the first slash, question mark or hash. What stands before the suffix is
    // normalised like any provider key, so Foo-Bar gives foo_bar, but the scheme and the suffix
    // must match in lower case, and a port keeps the host from ending in the suffix.
    const Case cases[] = {
        {"https://aws-provider.vorlane.io/", "aws"},
        {"https://Foo-Bar-provider.vorlane.io?x", "foo_bar"},
        {"https://aws-provider.vorlane.io#top", "aws"},
        {"https://-provider.vorlane.io/", std::nullopt},  // nothing before the suffix
        {"HTTPS://aws-provider.vorlane.io/", std::nullopt},
        {" https://aws-provider.vorlane.io/", std::nullopt},
        {"http://aws-provider.vorlane.io/", std::nullopt},
        {"https://aws-provider.vorlane.io:443/", std::nullopt},
        {"https://aws-PROVIDER.vorlane.io/", std::nullopt},
        {"https://aws.vorlane.io/", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(site_key(c.href), c.key) << c.href;
}

TEST(ProviderDictionary, TheFirstClaimOfAKeyWinsAndFolderKeysComeLast) {
    // A claims "shared" by its alias; B's site key is "shared" too: A keeps it.
    // C's folder key is "d"; D, later, has the site key "d": D keeps it.
    // E has only its folder key.
    const std::string text = catalogue(
        R"({"name":"A","icon":"/img/providers/a/a.png","registryAliases":["Shared"]},)"
        R"({"name":"B","href":"https://shared-provider.vorlane.io","icon":"/img/providers/b/b.png"},)"
        R"({"name":"C","icon":"/img/providers/d/c.png","invertOnDark":true},)"
        R"({"name":"D","href":"https://d-provider.vorlane.io","icon":"/img/providers/dd/d.png"},)"
        R"({"name":"E","href":"mailto:e","icon":"/img/providers/e-x/e.svg","deployedBy":{"a":1,"a":2}},)"
        R"({"name":"F","icon":"/img/providers/f.png"})");
    // E's deployedBy object repeats the key "a", yet the document is accepted: the duplicate rule
    // does not reach inside a field the dictionary has no use for.
    auto built = build_provider_dictionary(text);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ(built->at("shared").name, "A");
    EXPECT_EQ(built->at("a").name, "A");  // folder key
    // Losing "shared" to A costs B only that key; its folder key still leads to it.
    EXPECT_EQ(built->at("b").name, "B");
    // C comes first in the document, so this holds only if folder keys are handed out after the
    // site keys and aliases of every provider.
    EXPECT_EQ(built->at("d").name, "D");
    EXPECT_EQ(built->at("dd").name, "D");
    // A mailto address gives no site key, which leaves the folder e-x, normalised to e_x.
    EXPECT_EQ(built->at("e_x").name, "E");
    EXPECT_EQ(built->count("f"), 0U);  // /img/providers/f.png has no folder
    // The six keys are shared, a, b, d, dd and e_x. C lost its only key to D, so it is not in the
    // dictionary at all.
    EXPECT_EQ(built->size(), 6U);
}

TEST(ProviderDictionary, TheBuiltInCopyReadsAndKnowsTheRegistrysProviders) {
    auto built = build_provider_dictionary(builtin_catalogue_text());
    ASSERT_TRUE(built.has_value()) << built.error();
    // The lookups use normalised keys, hence the underscore in azure_extras. An update of the
    // built-in text has to keep these five.
    for (const char* key : {"aws", "github", "google", "okta", "azure_extras"})
        EXPECT_EQ(built->count(key), 1U) << key;
    EXPECT_TRUE(built->at("github").invert_on_dark);
    EXPECT_EQ(built->at("aws").icon, "/img/providers/aws/aws.png");
}

}  // namespace
}  // namespace vorlane::icons
