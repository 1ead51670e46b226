/*
 * Checks that new UUID strings are upper case, of version 4 and distinct over 100 draws, and that
 * canonicalUuid upper-cases dashed input or returns nothing.
 */
#include "PlatformKit/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

using namespace PlatformKit;

TEST(UuidTest, NewUuidsAreCanonicalUpperCaseAndDistinct)
{
    // The fixed 4 is the version digit; [89AB] is the variant, whose top two bits are 10.
    const std::regex canonical("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = newUuidString();
        EXPECT_TRUE(std::regex_match(uuid, canonical)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UuidTest, CanonicalFormAcceptsOnlyTheDashedForm)
{
    EXPECT_EQ(canonicalUuid("0a1b2c3d-4e5f-6789-abcd-ef0123456789"), "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(canonicalUuid(newUuidString()).has_value(), true);
    // Empty, undashed, a non-hex digit, one digit too many, a wrong separator.
    for (const char* text : {"", "0a1b2c3d4e5f6789abcdef0123456789", "0a1b2c3d-4e5f-6789-abcd-ef012345678g",
                             "0a1b2c3d-4e5f-6789-abcd-ef01234567890", "0a1b2c3d_4e5f-6789-abcd-ef0123456789"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canonicalUuid(text), std::nullopt);
    }
}
