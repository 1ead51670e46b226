/*
 * Decodes the detail answer of a product from JSON and compares it with a table of bodies. Each
 * row goes through the parser first and then through the decoder, and either its fields are
 * compared or the decoder has to throw.
 */
#include "VarnCoreKit/ProductDetailResponse.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;

namespace {

TEST(ProductDetailResponseTest, DecodingTable)
{
    // The defaults let Expected{} stand for a detail with no texts and an empty gallery, and let a
    // row name just the gallery.
    struct Expected {
        std::optional<std::string> detailHTML{};
        std::optional<std::string> aiPromptPath{};
        std::optional<std::string> usagePath{};
        std::optional<std::string> architecturePath{};
        std::optional<std::string> heroPath{};
        std::vector<GalleryImage> gallery{};
    };
    struct Case {
        std::string name;
        std::string body;
        std::optional<Expected> expected;  ///< absent: the whole detail fails
    };
    // A missing key and a null one decode alike, and the unknown key "other" is ignored. A wrong
    // type, or one gallery entry without a path, fails the whole detail instead of dropping that
    // part.
    const std::vector<Case> cases = {
        {"empty object: no texts, empty gallery", "{}", Expected{}},
        {"every key",
         R"({"detail_html":"<h1>","ai_prompt_path":"p.txt","usage_path":"u.md","architecture_path":"a.md",
             "hero_path":"h.png","gallery":[{"path":"b.png","caption":"B"},{"path":"a.png"}],"other":1})",
         Expected{"<h1>", "p.txt", "u.md", "a.md", "h.png", {{"b.png", "B"}, {"a.png", std::nullopt}}}},
        {"nulls everywhere",
         R"({"detail_html":null,"ai_prompt_path":null,"usage_path":null,"architecture_path":null,"hero_path":null,
             "gallery":null})",
         Expected{}},
        {"null caption", R"({"gallery":[{"path":"a.png","caption":null}]})",
         Expected{.gallery = {{"a.png", std::nullopt}}}},
        {"gallery entry without path", R"({"gallery":[{"path":"a.png"},{"caption":"no path"}]})", std::nullopt},
        {"null gallery entry", R"({"gallery":[null]})", std::nullopt},
        {"gallery as object", R"({"gallery":{"path":"a.png"}})", std::nullopt},
        {"caption as number", R"({"gallery":[{"path":"a.png","caption":3}]})", std::nullopt},
        {"detail_html as number", R"({"detail_html":1})", std::nullopt},
        {"body is an array", "[]", std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Parsed outside the throw check, so a row that expects failure passes only if the decoder
        // itself refuses well-formed JSON.
        const nlohmann::json body = PlatformKit::parseJson(testCase.body);
        if (!testCase.expected) {
            EXPECT_THROW((void)ProductDetailResponse::fromJson(body), PlatformKit::JsonDecodeError);
            continue;
        }
        const ProductDetailResponse detail = ProductDetailResponse::fromJson(body);
        EXPECT_EQ(detail.detail_html, testCase.expected->detailHTML);
        EXPECT_EQ(detail.ai_prompt_path, testCase.expected->aiPromptPath);
        EXPECT_EQ(detail.usage_path, testCase.expected->usagePath);
        EXPECT_EQ(detail.architecture_path, testCase.expected->architecturePath);
        EXPECT_EQ(detail.hero_path, testCase.expected->heroPath);
        // Compared as a whole, so order counts: b.png has to stay ahead of a.png, as in the body.
        EXPECT_EQ(detail.gallery, testCase.expected->gallery);
    }
}

}  // namespace
