#include "VarnCoreKit/ProgramSlug.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;

namespace {

TEST(ProgramSlugTest, FolderNames)
{
    struct Case {
        std::string name;
        std::int64_t id;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Hello World", 42, "42-hello-world"},
        {"  --Foo__Bar!! ", 42, "42-foo-bar"},
        {"Mix 3.1", 42, "42-mix-3-1"},
        {"Café", 42, "42-caf"},              // é as U+00E9
        {"Cafe\u0301", 42, "42-caf"},        // e + combining acute: one character, not ASCII
        {"Café Bar", 42, "42-caf-bar"},
        {"한글만", 42, "42"},
        {"", 42, "42"},
        {"...", 42, "42"},
        {"Ünïcode Tool", 7, "7-n-code-tool"},
        {"ÀB", 7, "7-b"},                    // lower-cased before the test: à is not ASCII
        {"Tool 1\uFE0F\u20E3", 7, "7-tool"},  // keycap 1 is one character, not the digit
        {"Ａｐｐ", 7, "7"},                   // full-width letters are not ASCII
        {"Rocket 🚀 App", 7, "7-rocket-app"},
        {"../../etc/passwd", 7, "7-etc-passwd"},
        {"a/b\\c", 7, "7-a-b-c"},
        {std::string("bad\xff\xfe" "bytes"), 7, "7-bad-bytes"},
        {"x", -5, "-5-x"},                   // the id's sign is not trimmed
        {"", -5, "-5"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string slug = ProgramSlug::make(testCase.id, testCase.name);
        EXPECT_EQ(slug, testCase.expected);
        EXPECT_EQ(slug.find_first_of("/."), std::string::npos);
    }
}

}  // namespace
