/*
 * Checks the text an API error shows for its status and body, and how a long body is shortened.
 * Expected texts are built with the same localized format keys, so the tests pin which key and
 * arguments are chosen, not the wording.
 */
#include "VarnCoreKit/APIError.h"

#include "LocalizationKit/CLILocalization.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;
using LocalizationKit::CLILocalization::format;

namespace {

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

TEST(APIErrorTest, DescriptionByStatus)
{
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // The key depends on the body as well as the status. A 500 without a body uses return-4, while
    // the test below shows 500 with one using return-5. Blanks around the body are trimmed first,
    // so a 404 with only white space reads like one with no body.
    const std::vector<Case> cases = {
        {401, "  denied\n", format("VarnAPIClient.return", {"401"}) + ": denied"},
        {403, "", format("VarnAPIClient.return", {"403"})},
        {404, "", format("VarnAPIClient.return-2", {})},
        {404, " \n\t", format("VarnAPIClient.return-2", {})},
        {503, "down", format("VarnAPIClient.return-3", {"503"}) + ": down"},
        {500, "", format("VarnAPIClient.return-4", {"500"})},
        {-1, "응답이 HTTP 가 아닙니다", format("VarnAPIClient.return-5", {"-1", "응답이 HTTP 가 아닙니다"})},
        {418, " teapot ", format("VarnAPIClient.return-5", {"418", "teapot"})},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.status);
        const APIError error(testCase.status, testCase.body);
        EXPECT_EQ(error.errorDescription(), testCase.expected);
        EXPECT_EQ(std::string(error.what()), testCase.expected);
        EXPECT_EQ(error.body(), testCase.body) << "the body is kept whole";
    }
}

TEST(APIErrorTest, BodyIsCutAt200Characters)
{
    // Characters, not bytes: Hangul syllables and letters with combining marks count once.
    for (const std::string piece : {"a", "가", "e\u0301", "\U0001F44D\U0001F3FD"}) {
        SCOPED_TRACE(piece);
        // Exactly 200 is still whole. The last piece is two code points and 8 bytes, so 1600 bytes
        // must pass uncut.
        EXPECT_EQ(APIError::shortenedBody(repeated(piece, 200)), repeated(piece, 200));
        EXPECT_EQ(APIError::shortenedBody(repeated(piece, 201)), repeated(piece, 200) + "\u2026");
        // Trimming comes before counting: the two leading blanks use up none of the 200.
        EXPECT_EQ(APIError::shortenedBody("  " + repeated(piece, 250) + "\n"), repeated(piece, 200) + "\u2026");
    }
    const APIError error(500, repeated("x", 250));
    EXPECT_EQ(error.errorDescription(), format("VarnAPIClient.return-5", {"500", repeated("x", 200) + "\u2026"}));
}

}  // namespace
