/*
 * Runs the product detail and card picture calls of the service against a scripted local server,
 * then checks the plain text made from a detail's HTML. The full load combines the catalogue item
 * with the detail and the files they name, and returns what it has when an optional request fails.
 * The card picture takes the first source that yields one: the item's hero, the detail's hero,
 * then the first gallery image. A token must be stored before these calls, and a stop request must
 * end either call as cancelled.
 */
#include "ServiceFixture.h"

#include "DorvaleCore/SoftwareProductDetail.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "VarnCoreKit/APIError.h"

#include "PlatformKit/URLError.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace DorvaleCore;
using DorvaleCoreTest::ServiceTest;
using TestSupport::ScriptedReply;

namespace {

class DetailTest : public ServiceTest {
protected:
    // A signed-out service throws instead of fetching, so a token is stored ahead of each test.
    void SetUp() override { keepToken("tok"); }

    void asset(const std::string& path, ScriptedReply reply)
    {
        server.reply("GET", "/api/products/5/content-assets/" + path, std::move(reply));
    }
    void detail(ScriptedReply reply) { server.reply("GET", "/api/products/5/detail", std::move(reply)); }
    [[nodiscard]] std::size_t detailRequests() const { return server.requests("/api/products/5/detail").size(); }
};

// The Linux guide comes first so that picking the first entry would fail; the Mac one has to be
// chosen by its platform. hero_path stands beside product in the item, not inside it.
constexpr const char* productWithGuide =
    R"({"product":{"id":5,"name":"Five","install_assets":[
        {"platform":"linux","label":"Linux","path":"guide-linux.md"},
        {"platform":"macOS","label":"Mac","path":"guide-mac.md"}]},
      "hero_path":"hero.png"})";

TEST_F(DetailTest, FailingDetailStillGivesRowGuideHeroAndAssets)
{
    serveCatalogue(productWithGuide);
    asset("guide-mac.md", {.body = "# Mac guide", .contentType = "text/markdown"});
    asset("hero.png", {.body = "PNG", .contentType = "image/png"});
    detail({.status = 500, .body = "boom"});

    const SoftwareProductDetail result = service.loadProductDetail(5);
    EXPECT_EQ(result.row.productId, 5);
    EXPECT_TRUE(result.row.hasInstallGuide);
    EXPECT_EQ(result.installGuideMarkdown(), "# Mac guide");
    EXPECT_EQ(result.heroImageData, "PNG");
    ASSERT_EQ(result.installAssets().size(), 2u);
    // These values come from the detail reply, which failed, so they are empty and do not make the
    // load throw.
    EXPECT_EQ(result.detailHtml(), std::nullopt);
    EXPECT_EQ(result.usageMarkdown(), std::nullopt);
    EXPECT_EQ(result.architectureMarkdown(), std::nullopt);
    EXPECT_EQ(result.installPrompt(), std::nullopt);
    EXPECT_TRUE(result.gallery().empty());
}

TEST_F(DetailTest, FullDetailWithAFailedGalleryImageAndText)
{
    serveCatalogue(R"({"product":{"id":5,"name":"Five"}})");
    // usage.md will fail with 404, ai_prompt_path is empty and g1.png fails with 500: three ways a
    // part can be absent without ending the load.
    detail({.body = R"({"detail_html":"<p>Hi</p>","usage_path":"usage.md","architecture_path":"arch.md",
                        "ai_prompt_path":"","hero_path":"detail-hero.png",
                        "gallery":[{"path":"g1.png","caption":"first"},{"path":"g2.png"}]})"});
    asset("usage.md", {.status = 404, .body = ""});
    asset("arch.md", {.body = "layers"});
    asset("detail-hero.png", {.body = "HERO"});
    asset("g1.png", {.status = 500, .body = ""});
    asset("g2.png", {.body = "G2"});

    const SoftwareProductDetail result = service.loadProductDetail(5);
    EXPECT_EQ(result.detailHtml(), "<p>Hi</p>");
    EXPECT_EQ(result.usageMarkdown(), std::nullopt) << "a failed text stays absent";
    EXPECT_EQ(result.architectureMarkdown(), "layers") << "and the next one still runs";
    EXPECT_EQ(result.installPrompt(), std::nullopt);
    EXPECT_EQ(result.installGuideMarkdown(), std::nullopt);
    EXPECT_EQ(result.heroImageData, "HERO") << "the detail's hero when the item names none";
    // The failed first image stays in the list, in its place, with path and caption but without
    // imageData.
    EXPECT_EQ(result.gallery(), (std::vector<ProductGalleryItem>{{.path = "g1.png", .caption = "first"},
                                                                 {.path = "g2.png", .imageData = "G2"}}));
    EXPECT_TRUE(server.requests("/api/products/5/content-assets/").empty()) << "an empty path is not requested";
}

TEST_F(DetailTest, CardPictureFallbacks)
{
    struct Case {
        const char* name;
        std::string item;
        std::optional<ScriptedReply> detailReply;
        std::optional<std::string> expected;
        std::size_t detailRequests;
    };
    // An empty hero_path and an image answered with no bytes both count as no picture, so
    // empty.png leads on to HERO. A detail that fails with 500 gives nullopt, not an error.
    const std::vector<Case> cases{
        {"item hero", R"({"product":{"id":5,"name":"F"},"hero_path":"hero.png"})", std::nullopt, "ITEM", 0},
        {"detail hero", R"({"product":{"id":5,"name":"F"}})",
         ScriptedReply{.body = R"({"hero_path":"detail-hero.png","gallery":[{"path":"g1.png"}]})"}, "HERO", 1},
        {"first gallery image", R"({"product":{"id":5,"name":"F"},"hero_path":""})",
         ScriptedReply{.body = R"({"gallery":[{"path":"g1.png"},{"path":"g2.png"}]})"}, "G1", 1},
        {"nothing", R"({"product":{"id":5,"name":"F"}})", ScriptedReply{.body = "{}"}, std::nullopt, 1},
        {"detail fails", R"({"product":{"id":5,"name":"F"}})", ScriptedReply{.status = 500}, std::nullopt, 1},
        {"empty item hero falls through", R"({"product":{"id":5,"name":"F"},"hero_path":"empty.png"})",
         ScriptedReply{.body = R"({"hero_path":"detail-hero.png"})"}, "HERO", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own gives each case fresh request counts. The service is the fixture's
        // and stays the same, so this works only because it picks up the changed VARN_BASE_URL on
        // a later call.
        TestSupport::LoopbackServer store;
        home.setEnv("VARN_BASE_URL", store.baseURL());
        store.reply("GET", "/api/library", ScriptedReply{.body = R"({"items":[)" + c.item + "]}"});
        if (c.detailReply) {
            store.reply("GET", "/api/products/5/detail", *c.detailReply);
        }
        for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
                 {"hero.png", "ITEM"}, {"detail-hero.png", "HERO"}, {"g1.png", "G1"}, {"g2.png", "G2"}, {"empty.png", ""}}) {
            store.reply("GET", "/api/products/5/content-assets/" + path, ScriptedReply{.body = body});
        }
        EXPECT_EQ(service.heroImageData(5), c.expected);
        EXPECT_EQ(store.requests("/api/products/5/detail").size(), c.detailRequests);
    }
}

TEST_F(DetailTest, CardPictureErrors)
{
    serveCatalogue(R"({"product":{"id":5,"name":"F"},"hero_path":"hero.png"})");
    // Unlike an image with no bytes, a refused one ends the search with an error: there is no step
    // on to the detail.
    asset("hero.png", {.status = 403, .body = ""});
    EXPECT_THROW((void)service.heroImageData(5), VarnCoreKit::APIError);
    EXPECT_EQ(detailRequests(), 0u) << "the detail is not asked";

    serveCatalogue(R"({"product":{"id":5,"name":"F"}})");
    detail({.body = R"({"hero_path":"detail-hero.png"})"});
    asset("detail-hero.png", {.status = 403, .body = ""});
    EXPECT_THROW((void)service.heroImageData(5), VarnCoreKit::APIError);
    EXPECT_THROW((void)service.heroImageData(6), SoftwareSyncError);
}

TEST_F(DetailTest, CardPicturesTakeTheItemsOfTheLastProductList)
{
    serveCatalogue(R"({"product":{"id":5,"name":"F"},"hero_path":"hero.png"})");
    asset("hero.png", {.body = "LISTED"});
    asset("later.png", {.body = "LATER"});
    // Loading the list makes the service remember item 5 with hero.png, and it accounts for the
    // one library request counted below.
    ASSERT_EQ(service.softwareProducts().size(), 1u);
    // The store has moved on since; the list on screen is still the one loaded.
    serveCatalogue(R"({"product":{"id":5,"name":"F"},"hero_path":"later.png"},{"product":{"id":6,"name":"S"}})");

    EXPECT_EQ(service.heroImageData(5), "LISTED");
    EXPECT_EQ(server.requests("/api/library").size(), 1u) << "a listed product's picture costs no catalogue";
    EXPECT_EQ(service.heroImageData(6), std::nullopt);
    EXPECT_EQ(server.requests("/api/library").size(), 2u) << "an unlisted product is looked up in the store";
    EXPECT_THROW((void)service.heroImageData(7), SoftwareSyncError);

    // Signing out drops the remembered items as well as the session, so after the new token
    // product 5 is looked up afresh and brings later.png.
    service.signOut();
    EXPECT_THROW((void)service.heroImageData(5), SoftwareSyncError) << "signed out, nothing is fetched";
    keepToken("tok");
    EXPECT_EQ(service.heroImageData(5), "LATER") << "the list of the signed-out account is forgotten";
}

TEST_F(DetailTest, AStopDuringTheLoadEndsItAsCancelled)
{
    // The stop arrives while the store answers the detail (which fails) or the item's
    // hero (which succeeds): neither call goes on to return what it has.
    struct Case {
        const char* name;
        const char* stoppingPath;
        bool failingAnswer;
    };
    const std::vector<Case> cases{
        {"detail fails", "/api/products/5/detail", true},
        {"detail answers", "/api/products/5/detail", false},
        {"guide fails", "/api/products/5/content-assets/guide-mac.md", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveCatalogue(R"({"product":{"id":5,"name":"Five","install_assets":[
            {"platform":"macOS","label":"Mac","path":"guide-mac.md"}]}})");
        // The replies are set again for each case to replace the handler the previous one left
        // behind, which refers to a stopper that no longer exists.
        detail({.body = R"({"detail_html":"<p>Hi</p>","usage_path":"usage.md","gallery":[{"path":"g1.png"}]})"});
        asset("guide-mac.md", {.body = "# Mac guide"});
        asset("usage.md", {.body = "use it"});
        asset("g1.png", {.body = "G1"});
        // A stop request cannot be taken back, so each case needs its own source.
        std::stop_source stopper;
        // Stopping inside the handler places the stop exactly while the request is being answered,
        // without relying on timing.
        server.handle("GET", c.stoppingPath, [&](const TestSupport::RecordedRequest&) {
            stopper.request_stop();
            return c.failingAnswer ? ScriptedReply{.status = 500, .body = "boom"}
                                   : ScriptedReply{.body = R"({"detail_html":"<p>Hi</p>"})"};
        });
        try {
            (void)service.loadProductDetail(5, stopper.get_token());
            ADD_FAILURE() << "a stopped load returned a detail";
        } catch (const PlatformKit::URLError& error) {
            EXPECT_EQ(error.code(), PlatformKit::URLError::cancelled);
        }
    }

    // The card picture: a stop while the detail request fails is not "no picture".
    serveCatalogue(R"({"product":{"id":5,"name":"F"}})");
    std::stop_source stopper;
    // The item names no hero, so the call reaches the detail. Without the stop this same 500 gives
    // nullopt, as the fallback test shows.
    server.handle("GET", "/api/products/5/detail", [&](const TestSupport::RecordedRequest&) {
        stopper.request_stop();
        return ScriptedReply{.status = 500, .body = "boom"};
    });
    try {
        (void)service.heroImageData(5, stopper.get_token());
        ADD_FAILURE() << "a stopped card picture returned";
    } catch (const PlatformKit::URLError& error) {
        EXPECT_EQ(error.code(), PlatformKit::URLError::cancelled);
    }
}

TEST(SoftwareProductDetailTest, PlainTextTable)
{
    struct Case {
        const char* name;
        std::optional<std::string> html;
        std::optional<std::string> expected;
    };
    // A list entry starts with a middle dot, tag names match in either case, and blank lines are
    // dropped. The ampersand entity is decoded last, so a doubly escaped less-than comes out as
    // entity text and not as the sign itself. In the running text everything from the less-than to
    // the greater-than sign goes, and the blanks on both sides stay, which leaves two between 1
    // and 2.
    const std::vector<Case> cases{
        {"paragraph and list", "<P>One</P><ul><li>A</li><LI>B &amp; C</li></ul>", "One\n\u00B7 A\n\u00B7 B & C"},
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"only tags and blanks", "<div> </div>\n\t<span></span>", std::nullopt},
        {"entities decoded once, ampersand last", "&amp;lt; &lt;b&gt; &#39;q&#39; &quot;x&quot;&nbsp;y",
         "&lt; <b> 'q' \"x\" y"},
        {"breaks", "a<br>b<BR/>c<br />d</h2>e", "a\nb\nc\nd\ne"},
        {"less-than starts a tag in running text", "1 < 2 and 3 > 2", "1  2"},
        {"lone less-than stays", "x < y", "x < y"},
        {"lines trimmed of spaces and tabs", "<pre>  code\t</pre>\n\n  next  ", "code\nnext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareProductDetail detail;
        // Only the HTML is filled in, since it alone decides the expected text.
        detail.copy.detailHtml = c.html;
        EXPECT_EQ(detail.detailPlainText(), c.expected);
    }
}

}  // namespace
