#include "VarnCoreKit/LibraryResponse.h"

#include "VarnCoreKit/InstalledProduct.h"
#include "VarnCoreKit/LibraryRow.h"
#include "VarnCoreKit/ProductDetailResponse.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;
using PlatformKit::parseJson;

namespace {

LibraryResponse decodeLibrary(const std::string& text)
{
    return LibraryResponse::fromJson(parseJson(text));
}

TEST(LibraryResponseTest, DecodesItemsWithDefaults)
{
    const LibraryResponse library = decodeLibrary(R"({"items":[
        {"product":{"id":7,"name":"Seven"}},
        {"product":{"id":8,"name":"Eight","description":"d","runtime":"macOS","platforms":null,"type_label":"App",
                    "install_assets":[{"platform":"mac","label":"Guide","path":"guide.md","download_url":null}]},
         "bundle":{"available":true,"sha256":"ab","size":12,"download_url":"https://x"},
         "thumbnail_html":"<p>","hero_path":"h.png","hero_alt":"alt","access_source":"plan","unknown":1},
        {"product":{"id":9,"name":"Nine"},"bundle":null}]})");
    ASSERT_EQ(library.items.size(), 3u);

    const LibraryItem& minimal = library.items[0];
    EXPECT_EQ(minimal.id(), 7);
    EXPECT_TRUE(minimal.product.platforms.empty());
    EXPECT_TRUE(minimal.product.install_assets.empty());
    EXPECT_EQ(minimal.product.description, std::nullopt);
    EXPECT_EQ(minimal.bundle, std::nullopt);

    const LibraryItem& full = library.items[1];
    EXPECT_EQ(full.bundle, (BundleRef{true, "ab", 12, "https://x"}));
    EXPECT_EQ(full.product.install_assets.at(0), (InstallAsset{"mac", "Guide", "guide.md", std::nullopt}));
    EXPECT_EQ(full.product.install_assets.at(0).id(), "mac:guide.md");
    EXPECT_EQ(full.access_source, "plan");
    EXPECT_EQ(library.items[2].bundle, std::nullopt);

    EXPECT_TRUE(decodeLibrary(R"({"items":[]})").items.empty());
    EXPECT_EQ((LibraryRow{full, LibraryStatus::installed}.id()), 8);
}

TEST(LibraryResponseTest, OneBadValueFailsTheWholeBody)
{
    for (const std::string body : {
             R"({})",
             R"({"items":null})",
             R"({"items":[{"product":{"id":7}}]})",
             R"({"items":[{"product":{"id":"7","name":"x"}}]})",
             R"({"items":[{"product":{"id":7,"name":"x","platforms":"mac"}}]})",
             R"({"items":[{"product":{"id":7,"name":"x","platforms":["mac",null]}}]})",
             R"({"items":[{"product":{"id":7,"name":"x"},"bundle":{}}]})",
             R"({"items":[{"product":{"id":7,"name":"x"},"hero_path":5}]})",
             R"({"items":[null]})",
         }) {
        SCOPED_TRACE(body);
        EXPECT_THROW((void)decodeLibrary(body), PlatformKit::JsonDecodeError);
    }
}

TEST(LibraryResponseTest, PreferredInstallAsset)
{
    const auto asset = [](std::string platform, std::string path) {
        return InstallAsset{std::move(platform), "label", std::move(path), std::nullopt};
    };
    struct Case {
        std::vector<InstallAsset> assets;
        std::optional<std::string> expectedPath;
    };
    const std::vector<Case> cases = {
        {{asset("windows", "w.md"), asset("MacOS 14", "m.md")}, "m.md"},
        {{asset("windows", "w.md"), asset("linux", "l.md")}, "w.md"},
        {{}, std::nullopt},
        {{asset("mac", "first.md"), asset("macOS", "second.md")}, "first.md"},
    };
    for (const Case& testCase : cases) {
        LibraryProduct product;
        product.install_assets = testCase.assets;
        const auto preferred = product.preferredInstallAsset();
        EXPECT_EQ(preferred ? std::optional<std::string>(preferred->path) : std::nullopt, testCase.expectedPath);
    }
}

TEST(LibraryResponseTest, ProductDetailAndAssetEncoding)
{
    const ProductDetailResponse empty = ProductDetailResponse::fromJson(parseJson("{}"));
    EXPECT_EQ(empty.detail_html, std::nullopt);
    EXPECT_TRUE(empty.gallery.empty());

    const ProductDetailResponse detail = ProductDetailResponse::fromJson(
        parseJson(R"({"detail_html":"<h1>","gallery":[{"path":"a.png","caption":"A"},{"path":"b.png"}]})"));
    EXPECT_EQ(detail.gallery, (std::vector<GalleryImage>{{"a.png", "A"}, {"b.png", std::nullopt}}));
    EXPECT_THROW((void)ProductDetailResponse::fromJson(parseJson(R"({"gallery":[{"caption":"no path"}]})")),
                 PlatformKit::JsonDecodeError);

    const PlatformKit::JsonValue written = InstallAsset{"mac", "Guide", "g.md", std::nullopt}.toJson();
    EXPECT_FALSE(written.contains("download_url"));
    EXPECT_EQ(InstallAsset::fromJson(parseJson(written.dump())), (InstallAsset{"mac", "Guide", "g.md", std::nullopt}));
}

}  // namespace
