/*
 * Checks the pages that LibraryController writes to disk for a product's detail and thumbnail. A
 * loopback server answers for the store: the controller asks it for the shared style sheet, the
 * detail and the assets named in the HTML, saves those assets in the product's folder and writes a
 * page that refers to them by relative path. The tests compare the page byte by byte or in part,
 * and count the requests the server saw. The style sheet is remembered inside a controller, so it
 * matters whether a test reuses one controller or makes a new one.
 */
#include "VarnCoreKit/LibraryController.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/LibraryRenderChrome.h"
#include "VarnCoreKit/VarnAPIClient.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URLSession.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace VarnCoreKit;
using TestSupport::ScriptedReply;
namespace fs = std::filesystem;

namespace {

class LibraryControllerRenderTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    PlatformKit::URLSession session;
    // Built from home, so home has to stay declared above it; the same goes for productsDir.
    InstallationStore store{home.file("support/installations.json")};
    std::string productsDir = home.file("support/products");

    // Each call gives a new controller, which has not yet asked for the style sheet.
    [[nodiscard]] LibraryController controller()
    {
        return LibraryController(std::make_unique<VarnAPIClient>(server.baseURL(), session, 1, [] { return "key"; }),
                                 store, productsDir);
    }
    [[nodiscard]] std::size_t cssRequests() const { return server.requests("/api/product-content.css").size(); }
    // Registers the asset under product 5, the id that item() gives its product; the two have to
    // stay in step.
    void asset(const std::string& path, const std::string& body)
    {
        server.reply("GET", "/api/products/5/content-assets/" + path, ScriptedReply{.body = body, .contentType = ""});
    }
};

LibraryItem item(std::optional<std::string> thumbnail = std::nullopt)
{
    LibraryItem result;
    result.product.id = 5;
    result.product.name = "Five";
    result.thumbnail_html = std::move(thumbnail);
    return result;
}

TEST_F(LibraryControllerRenderTest, DetailPageWithAssetsNextToIt)
{
    server.reply("GET", "/api/product-content.css", ScriptedReply{.body = "p{color:red}", .contentType = "text/css"});
    // The HTML names the same picture twice, once by a full URL in double quotes and once by a
    // relative path in single quotes. Both must become ./img/a.png, each with its own kind of
    // quotes.
    server.reply("GET", "/api/products/5/detail",
                 ScriptedReply{.body = R"({"detail_html":"<img src=\"https://s/api/products/5/content-assets/img/a.png\"><img src='content-assets/img/a.png'>"})"});
    asset("img/a.png", "PNG");

    LibraryController renderer = controller();
    const std::string page = renderer.renderDetail(item());
    EXPECT_EQ(page, productsDir + "/5/detail.html");
    EXPECT_EQ(PlatformKit::readFile(page),
              std::string(R"(<!doctype html><meta charset="utf-8"><meta name="color-scheme" content="light dark">)") +
                  "<style>p{color:red}</style><style>@media (prefers-color-scheme: dark){:root{color-scheme:dark}"
                  "body{background:#1d1d1f;color:#ddd}}</style><body><img src=\"./img/a.png\"><img src='./img/a.png'>"
                  "</body>");
    EXPECT_EQ(PlatformKit::readFile(productsDir + "/5/img/a.png"), "PNG");
    EXPECT_EQ(server.requests("/api/products/5/content-assets/img/a.png").size(), 1u) << "an asset named twice";

    // The second render uses the same controller and page path. A detail without detail_html gives
    // an empty article, and the page is written over the first one.
    server.reply("GET", "/api/products/5/detail", ScriptedReply{.body = "{}"});
    (void)renderer.renderDetail(item());
    const std::string empty = PlatformKit::readFile(page).value();
    EXPECT_NE(empty.find("<body><article></article></body>"), std::string::npos) << empty;
    EXPECT_EQ(cssRequests(), 1u) << "one style sheet per controller";
}

TEST_F(LibraryControllerRenderTest, UnsafeAssetPathWritesNothingOutside)
{
    server.reply("GET", "/api/product-content.css", ScriptedReply{.body = ""});
    // The good asset comes first, so it has already been fetched and saved when the second path is
    // refused.
    server.reply("GET", "/api/products/5/detail",
                 ScriptedReply{.body = R"({"detail_html":"<img src=\"content-assets/ok.png\"><img src=\"content-assets/../../escape.png\">"})"});
    asset("ok.png", "OK");
    // Both spellings of the escaping path get an answer, this one with the dots resolved and the
    // next with them kept. A request that did go out would thus bring back a body instead of
    // failing for another reason.
    server.handle("GET", "/api/products/escape.png", [](const TestSupport::RecordedRequest&) {
        return ScriptedReply{.body = "EVIL", .contentType = ""};
    });
    server.handle("GET", "/api/products/5/content-assets/../../escape.png", [](const TestSupport::RecordedRequest&) {
        return ScriptedReply{.body = "EVIL", .contentType = ""};
    });
    try {
        (void)controller().renderDetail(item());
        // FAIL returns from the test and throws nothing, so the handler below sees only what
        // renderDetail threw.
        FAIL() << "refused";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::unsafeAssetPath);
        EXPECT_EQ(error.message(), "unsafe asset path: ../../escape.png");
    }
    // The path must be refused before the request, not merely before the file is written.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.path.find("escape"), std::string::npos) << "the store was asked for " << request.path;
    }
    EXPECT_EQ(PlatformKit::readFile(productsDir + "/5/ok.png"), "OK") << "assets written before stay";
    // From products/5, the path ../../escape.png leads to support/escape.png, which is checked
    // next; this line covers the folder one level lower.
    EXPECT_FALSE(PlatformKit::fileExists(productsDir + "/escape.png"));
    EXPECT_FALSE(PlatformKit::fileExists(home.file("support/escape.png")));
    // The refusal comes before the page is written, so no page is left that points to a missing
    // asset.
    EXPECT_FALSE(PlatformKit::fileExists(productsDir + "/5/detail.html"));
}

TEST_F(LibraryControllerRenderTest, FailedStyleSheetIsAskedOncePerController)
{
    // A style sheet that cannot be fetched does not stop the render: the page is written with an
    // empty style element in its place.
    server.reply("GET", "/api/product-content.css", ScriptedReply{.status = 500, .body = "down"});
    server.reply("GET", "/api/products/5/detail", ScriptedReply{.body = R"({"detail_html":"<p>x</p>"})"});
    LibraryController renderer = controller();
    const std::string page = renderer.renderDetail(item("<b>t</b>"));
    EXPECT_NE(PlatformKit::readFile(page).value().find("<style></style>"), std::string::npos);
    (void)renderer.renderDetail(item());
    (void)renderer.renderThumbnail(item("<b>t</b>"));
    // Three renders, one of them a thumbnail, share a single request: the failed answer is
    // remembered just as a good one would be.
    EXPECT_EQ(cssRequests(), 1u);
    (void)controller().renderDetail(item());
    EXPECT_EQ(cssRequests(), 2u) << "a new controller asks again";
}

TEST_F(LibraryControllerRenderTest, ThumbnailPage)
{
    // An empty thumbnail and an absent one both give no page. These checks come before the render
    // below, which creates the folder and sends requests.
    EXPECT_EQ(controller().renderThumbnail(item("")), std::nullopt);
    EXPECT_EQ(controller().renderThumbnail(item()), std::nullopt);
    EXPECT_FALSE(PlatformKit::fileExists(productsDir)) << "no folder for an empty thumbnail";
    EXPECT_TRUE(server.requests().empty());

    server.reply("GET", "/api/product-content.css", ScriptedReply{.body = "b{}"});
    asset("t.png", "T");
    // The script that scales the thumbnail to the window, written out: the page must carry
    // these bytes, whatever the constant says.
    const std::string fitScript =
        "(function(){function f(){var el=document.getElementById('thumbroot');if(!el)return;"
        "el.style.transform='none';var w=el.scrollWidth,h=el.scrollHeight;if(!w||!h)return;"
        "var s=Math.min(window.innerWidth/w,window.innerHeight/h,1);"
        "var x=(window.innerWidth-w*s)/2,y=(window.innerHeight-h*s)/2;"
        "el.style.transform='translate('+x+'px,'+y+'px) scale('+s+')';}"
        "window.addEventListener('load',f);window.addEventListener('resize',f);setTimeout(f,60);})();";
    // The thumbnail's markup gets the same treatment as a detail: its asset is saved next to the
    // page and the reference becomes ./t.png.
    const std::optional<std::string> page = controller().renderThumbnail(item(R"(<img src="content-assets/t.png">)"));
    ASSERT_EQ(page, productsDir + "/5/thumb.html");
    EXPECT_EQ(PlatformKit::readFile(*page),
              std::string(R"(<!doctype html><meta charset="utf-8"><meta name="viewport" )"
                          R"(content="width=device-width,initial-scale=1"><style>b{}</style><style>)") +
                  "html,body{margin:0;height:100%;overflow:hidden;background:transparent}"
                  "#thumbroot{transform-origin:top left}</style><body>"
                  R"(<div class="zmr2-mainimg-thumb-html" id="thumbroot"><img src="./t.png"></div><script>)" +
                  fitScript + "</script></body>");
    // The script shrinks but never enlarges, as the scale is capped at 1. A thumbnail of 400 by
    // 200 in a window of 200 by 200 gets the scale min(0.5, 1, 1) = 0.5 and is moved by x = 0 and
    // y = (200 - 100) / 2 = 50. The offsets hold because the style sets the transform origin to
    // the top left.
    EXPECT_EQ(LibraryRenderChrome::thumbnailFitJavaScript, fitScript);
    EXPECT_EQ(PlatformKit::readFile(productsDir + "/5/t.png"), "T");
    // The markup comes with the catalogue item, so a thumbnail needs no request for the detail.
    EXPECT_TRUE(server.requests("/api/products/5/detail").empty());
}

}  // namespace
