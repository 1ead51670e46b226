/*
 * Checks how content-asset references are found in product HTML, and the two operations on them:
 * listing the asset paths and rewriting each reference to a relative one. Each case feeds the same
 * HTML to both, so the listed paths and the rewritten links are held to the same matching rules.
 */
#include "VarnCoreKit/DetailRenderer.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;

namespace {

TEST(DetailRendererTest, PatternIsTheFortyCharacterReference)
{
    // Pins the length, so a character added to or dropped from the pattern fails here.
    EXPECT_EQ(DetailRenderer::pattern.size(), 40u);
}

TEST(DetailRendererTest, ExtractAndRewriteTable)
{
    struct Case {
        const char* name;
        std::string html;
        std::vector<std::string> paths;
        std::string rewritten;
    };
    // A reference needs the same quote at both ends. Everything up to the first marker is replaced
    // by "./", and the rest, query and fragment included, is kept as written. A path used twice is
    // listed once but rewritten in both places.
    const std::vector<Case> cases{
        {"no reference", "<p>plain</p>", {}, "<p>plain</p>"},
        {"same asset twice",
         R"(<img src="/api/products/5/content-assets/a.png"><img src='content-assets/a.png'>)",
         {"a.png"},
         R"(<img src="./a.png"><img src='./a.png'>)"},
        {"full URL, double quotes",
         R"(<img src="https://store.example/api/products/5/content-assets/img/b.png?v=2#x">)",
         {"img/b.png?v=2#x"},
         R"(<img src="./img/b.png?v=2#x">)"},
        {"single quotes kept", "<a href='x/content-assets/c.pdf'>", {"c.pdf"}, "<a href='./c.pdf'>"},
        {"unmatched double quote before a single quote", R"(<img src="content-assets/d.png'>)", {},
         R"(<img src="content-assets/d.png'>)"},
        {"marker twice keeps everything after the first", R"("content-assets/e/content-assets/f.png")",
         {"e/content-assets/f.png"}, R"("./e/content-assets/f.png")"},
        {"capital marker not recognised", R"("Content-Assets/g.png")", {}, R"("Content-Assets/g.png")"},
        {"percent escapes and entities verbatim", R"("content-assets/h%20i&amp;j.png")", {"h%20i&amp;j.png"},
         R"("./h%20i&amp;j.png")"},
        {"text between kept byte for byte",
         "한글 <img alt=\"그림 \xF0\x9F\x8E\xA8\" src=\"content-assets/k.png\" data-x='1'> 끝 \xFF\xFE raw",
         {"k.png"},
         "한글 <img alt=\"그림 \xF0\x9F\x8E\xA8\" src=\"./k.png\" data-x='1'> 끝 \xFF\xFE raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetailRenderer::extractAssetPaths(c.html), c.paths);
        EXPECT_EQ(DetailRenderer::rewrite(c.html), c.rewritten);
    }
}

}  // namespace
