/*
 * Checks how a library response body is decoded, which install asset a product prefers, how an
 * asset is written back to JSON, and how items compare and hash. Text goes through parseJson and
 * then LibraryResponse::fromJson, so syntax errors and shape errors surface through the same
 * helper. Small builders make the bodies and the expected items, which lets a table row show only
 * what differs from a minimal item. The first two tests are tables whose rows run under a trace
 * with their name; the last two alter or round-trip a few hand-made values.
 */
#include "VarnCoreKit/LibraryResponse.h"

#include "VarnCoreKit/LibraryRow.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace VarnCoreKit;
using PlatformKit::parseJson;

namespace {

// Parses and decodes in one call, so a text that is not JSON and a body of the wrong shape both
// throw from here. The failing rows of DecodingTable expect JsonDecodeError for either.
LibraryResponse decodeLibrary(const std::string& text)
{
    return LibraryResponse::fromJson(parseJson(text));
}

// A library body with one item whose JSON is given.
std::string withItem(const std::string& item)
{
    // The item is pasted in as it stands: {"product":null} becomes {"items":[{"product":null}]}. A
    // typing slip in a failing row would still throw, but for its syntax and not for the shape the
    // row names.
    return R"({"items":[)" + item + "]}";
}

// Fills in id and name and leaves the rest at its defaults. Comparing a decoded item with this one
// therefore also checks that absent and null keys leave those defaults in place.
LibraryItem minimalItem(std::int64_t id, std::string name)
{
    LibraryItem item;
    item.product.id = id;
    item.product.name = std::move(name);
    return item;
}

// The label is fixed to "Guide" and download_url is absent, so JSON meant to equal such an asset
// has to carry that same label.
InstallAsset asset(std::string platform, std::string path)
{
    return InstallAsset{std::move(platform), "Guide", std::move(path), std::nullopt};
}

TEST(LibraryResponseTest, DecodingTable)
{
    LibraryItem full = minimalItem(8, "Eight");
    full.product.description = "d";
    full.product.runtime = "macOS 14";
    full.product.platforms = {"mac", "windows"};
    full.product.type_label = "App";
    // The first asset is spelled out because asset() cannot give a download_url; the second
    // expects a missing download_url key to decode as absent.
    full.product.install_assets = {InstallAsset{"mac", "Guide", "guide.md", "https://x/g"}, asset("linux", "l.md")};
    full.bundle = BundleRef{.available = true, .sha256 = "AB12", .size = 12, .download_url = "https://x/b.zip"};
    full.thumbnail_html = "<p>";
    full.hero_path = "h.png";
    full.hero_alt = "alt";
    full.access_source = "plan";

    LibraryItem notAvailable = minimalItem(9, "Nine");
    // A bundle that is present but not available differs from no bundle at all, which is what a
    // null or missing "bundle" key gives.
    notAvailable.bundle = BundleRef{.available = false};

    // An empty list and an absent one mean different things: the first expects a successful decode
    // without items, the second expects a throw.
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::vector<LibraryItem>> expected;  ///< absent: the whole body fails
    };
    // Rows that decode come first, rows that must throw follow the blank line. Null is accepted
    // for the bundle, the optional strings and the two product lists, but not for items, an item,
    // product, name or an entry of a list. Numbers go by value: 7.0 is the id 7, while 7.5 is
    // refused, and so is 18446744073709551615, which lies above the signed 64-bit maximum of
    // 9223372036854775807.
    const std::vector<Case> cases = {
        {"empty library", R"({"items":[]})", std::vector<LibraryItem>{}},
        {"every key given, unknown keys ignored",
         withItem(R"({"product":{"id":8,"name":"Eight","description":"d","runtime":"macOS 14",
                                 "platforms":["mac","windows"],"type_label":"App","extra":true,
                                 "install_assets":[{"platform":"mac","label":"Guide","path":"guide.md",
                                                    "download_url":"https://x/g"},
                                                   {"platform":"linux","label":"Guide","path":"l.md"}]},
                      "bundle":{"available":true,"sha256":"AB12","size":12,"download_url":"https://x/b.zip"},
                      "thumbnail_html":"<p>","hero_path":"h.png","hero_alt":"alt","access_source":"plan",
                      "unknown":{"nested":1}})"),
         std::vector<LibraryItem>{full}},
        {"product with only id and name", withItem(R"({"product":{"id":7,"name":"Seven"}})"),
         std::vector<LibraryItem>{minimalItem(7, "Seven")}},
        {"null lists and optional strings",
         withItem(R"({"product":{"id":7,"name":"Seven","platforms":null,"install_assets":null,"description":null,
                                 "runtime":null,"type_label":null},
                      "thumbnail_html":null,"hero_path":null,"hero_alt":null,"access_source":null})"),
         std::vector<LibraryItem>{minimalItem(7, "Seven")}},
        {"null bundle", withItem(R"({"product":{"id":7,"name":"Seven"},"bundle":null})"),
         std::vector<LibraryItem>{minimalItem(7, "Seven")}},
        {"bundle with only available", withItem(R"({"product":{"id":9,"name":"Nine"},"bundle":{"available":false}})"),
         std::vector<LibraryItem>{notAvailable}},
        {"integral number as integer", withItem(R"({"product":{"id":7.0,"name":"Seven"}})"),
         std::vector<LibraryItem>{minimalItem(7, "Seven")}},
        {"order of the body kept",
         R"({"items":[{"product":{"id":2,"name":"B"}},{"product":{"id":1,"name":"A"}}]})",
         std::vector<LibraryItem>{minimalItem(2, "B"), minimalItem(1, "A")}},

        {"empty object lacks items", "{}", std::nullopt},
        {"null items", R"({"items":null})", std::nullopt},
        {"items not an array", R"({"items":{}})", std::nullopt},
        {"body is an array", "[]", std::nullopt},
        {"body is not JSON", "items", std::nullopt},
        {"null item", R"({"items":[null]})", std::nullopt},
        {"missing product", withItem(R"({"bundle":{"available":true}})"), std::nullopt},
        {"null product", withItem(R"({"product":null})"), std::nullopt},
        {"product lacks name", withItem(R"({"product":{"id":7}})"), std::nullopt},
        {"product name null", withItem(R"({"product":{"id":7,"name":null}})"), std::nullopt},
        {"product id as string", withItem(R"({"product":{"id":"7","name":"x"}})"), std::nullopt},
        {"product id fractional", withItem(R"({"product":{"id":7.5,"name":"x"}})"), std::nullopt},
        {"product id beyond 64 bits", withItem(R"({"product":{"id":18446744073709551615,"name":"x"}})"), std::nullopt},
        {"platforms as string", withItem(R"({"product":{"id":7,"name":"x","platforms":"mac"}})"), std::nullopt},
        {"null inside platforms", withItem(R"({"product":{"id":7,"name":"x","platforms":["mac",null]}})"), std::nullopt},
        {"install_assets as object", withItem(R"({"product":{"id":7,"name":"x","install_assets":{}}})"), std::nullopt},
        {"null install asset", withItem(R"({"product":{"id":7,"name":"x","install_assets":[null]}})"), std::nullopt},
        {"install asset lacks label",
         withItem(R"({"product":{"id":7,"name":"x","install_assets":[{"platform":"mac","path":"p"}]}})"), std::nullopt},
        {"install asset download_url mistyped",
         withItem(R"({"product":{"id":7,"name":"x","install_assets":[{"platform":"mac","label":"l","path":"p",
                                                                       "download_url":1}]}})"),
         std::nullopt},
        {"optional description mistyped", withItem(R"({"product":{"id":7,"name":"x","description":[]}})"), std::nullopt},
        {"empty bundle lacks available", withItem(R"({"product":{"id":7,"name":"x"},"bundle":{}})"), std::nullopt},
        {"bundle available as number", withItem(R"({"product":{"id":7,"name":"x"},"bundle":{"available":1}})"),
         std::nullopt},
        {"bundle size as string",
         withItem(R"({"product":{"id":7,"name":"x"},"bundle":{"available":true,"size":"12"}})"), std::nullopt},
        {"bundle digest as number",
         withItem(R"({"product":{"id":7,"name":"x"},"bundle":{"available":true,"sha256":12}})"), std::nullopt},
        {"bundle as array", withItem(R"({"product":{"id":7,"name":"x"},"bundle":[]})"), std::nullopt},
        {"hero_path as number", withItem(R"({"product":{"id":7,"name":"x"},"hero_path":5})"), std::nullopt},
        {"one bad item fails the good ones",
         R"({"items":[{"product":{"id":1,"name":"A"}},{"product":{"id":2}}]})", std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.expected) {
            // Compares the whole list, so order counts: ids 2 and 1 have to come back as 2 and 1,
            // not sorted.
            EXPECT_EQ(decodeLibrary(testCase.body).items, *testCase.expected);
        } else {
            // Another exception type fails the row too. The cast marks the unused result as
            // intended.
            EXPECT_THROW((void)decodeLibrary(testCase.body), PlatformKit::JsonDecodeError);
        }
    }
}

TEST(LibraryResponseTest, PreferredInstallAsset)
{
    struct Case {
        std::string name;
        std::vector<InstallAsset> assets;
        // Absent when the product has no assets and so nothing to prefer.
        std::optional<std::string> expectedPath;
    };
    // "mac" is looked for anywhere in the platform and in any case, so "Apple macOS 14" matches.
    // List order decides the rest: of linux, mac and MAC the answer is a.md, the first match, and
    // without a match the first asset is taken.
    const std::vector<Case> cases = {
        {"mac after windows", {asset("windows", "w.md"), asset("MacOS", "m.md")}, "m.md"},
        {"mac anywhere in the name", {asset("linux", "l.md"), asset("Apple macOS 14", "m.md")}, "m.md"},
        {"no mac: the first", {asset("windows", "w.md"), asset("linux", "l.md")}, "w.md"},
        {"two for mac: the first of them", {asset("linux", "l.md"), asset("mac", "a.md"), asset("MAC", "b.md")}, "a.md"},
        {"no assets", {}, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LibraryProduct product;
        product.install_assets = testCase.assets;
        const auto preferred = product.preferredInstallAsset();
        // Paths differ within each row, so the path alone tells which asset was chosen. The result
        // is tested before it is dereferenced, which lets the empty list compare absent with
        // absent.
        EXPECT_EQ(preferred ? std::optional<std::string>(preferred->path) : std::nullopt, testCase.expectedPath);
    }
}

TEST(LibraryResponseTest, InstallAssetIdentityAndWriting)
{
    // The id joins platform and path with a colon and leaves out the label: "mac" and "a/b.md"
    // give "mac:a/b.md".
    EXPECT_EQ(asset("mac", "a/b.md").id(), "mac:a/b.md");
    EXPECT_EQ(asset(" mac ", " a.md").id(), " mac : a.md") << "nothing trimmed";

    // The two assets differ only in download_url, which is not part of the id, so the trace reads
    // "mac:g.md" for both.
    for (const InstallAsset& original : {asset("mac", "g.md"), InstallAsset{"mac", "Guide", "g.md", "https://x/g"}}) {
        SCOPED_TRACE(original.id());
        const PlatformKit::JsonValue written = original.toJson();
        // Platform, label and path make three keys, and a download_url makes the fourth.
        EXPECT_EQ(written.size(), original.download_url ? 4u : 3u) << "download_url left out when absent";
        // Goes through text and back, so the writer and the parser take part as well as toJson and
        // fromJson.
        EXPECT_EQ(InstallAsset::fromJson(parseJson(PlatformKit::writeJson(written))), original);
    }
}

TEST(LibraryResponseTest, EqualityAndHashingCoverEveryField)
{
    // The base needs a bundle and one install asset, because the variants below reach into both.
    // Dropping the bundle here would make bundle-> act on an empty optional.
    const LibraryItem base = decodeLibrary(withItem(R"({"product":{"id":8,"name":"Eight","platforms":["mac"],
        "install_assets":[{"platform":"mac","label":"Guide","path":"g.md"}]},
        "bundle":{"available":true,"sha256":"ab","size":1},"hero_path":"h.png"})"))
                                 .items.at(0);
    // Nine copies, each changed in one place below. The count has to match the indexes used: a
    // copy left unchanged would equal the base and fail the loop.
    std::vector<LibraryItem> variants(9, base);
    variants[0].product.platforms.push_back("windows");
    variants[1].product.install_assets.at(0).download_url = "https://x";
    // Clears the digest but keeps the bundle; variant 4 removes the bundle as a whole.
    variants[2].bundle->sha256 = std::nullopt;
    variants[3].bundle->size = 2;
    variants[4].bundle = std::nullopt;
    variants[5].hero_path = std::nullopt;
    // The base has no hero_alt, so this requires an empty text and an absent one to count as
    // different.
    variants[6].hero_alt = "";
    variants[7].product.type_label = "App";
    variants[8].access_source = "gift";

    const std::hash<LibraryItem> hash;
    const LibraryItem copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(hash(copy), hash(base));
    std::unordered_set<LibraryItem> distinct{base};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(variants[i], base);
        distinct.insert(variants[i]);
    }
    // Nine variants and the base make ten, which also proves that the variants differ from one
    // another. A hash collision alone would not lower the count, since the set settles it by
    // equality.
    EXPECT_EQ(distinct.size(), variants.size() + 1);
    // Finding the copy needs an equal hash as well as equality.
    EXPECT_EQ(distinct.count(copy), 1u);

    // Both the row and the item take their id from the product, here 8.
    const LibraryRow row{base, LibraryStatus::installed};
    EXPECT_EQ(row.id(), 8);
    EXPECT_EQ(base.id(), 8);
}

}  // namespace
