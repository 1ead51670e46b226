/*
 * Checks base64Encode and base64Decode against fixed texts and against each other. Decoding puts
 * up with line breaks and outer blanks, but gives std::nullopt for a wrong alphabet or wrong
 * padding.
 */
#include "PlatformKit/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace PlatformKit;

TEST(Base64Test, EncodesAndDecodesTheStandardAlphabet)
{
    // The last row needs both + and / and ends in a zero byte, so the length has to come from the
    // string and not from a terminator.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\x00", 3), "+/8A"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(base64Encode(testCase.bytes), testCase.text);
        EXPECT_EQ(base64Decode(testCase.text), testCase.bytes);
    }
    // Longer than one of OpenSSL's 48-byte lines, and broken into lines as PEM bodies are.
    std::string long_(1000, '\0');
    // Steps of 7 modulo 256 run through every byte value, since 7 and 256 share no factor.
    for (std::size_t i = 0; i < long_.size(); ++i) {
        long_[i] = static_cast<char>(i * 7);
    }
    const std::string encoded = base64Encode(long_);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(base64Decode(encoded), long_);
    EXPECT_EQ(base64Decode(encoded.substr(0, 64) + "\n" + encoded.substr(64)), long_);
    EXPECT_EQ(base64Decode(" Zm9v\r\nYmFy\n"), "foobar");
}

TEST(Base64Test, RefusesWhatIsNotBase64)
{
    // Missing padding, the URL-safe - and _, stray characters and data after the padding each
    // refuse the whole text; no partly decoded bytes are returned.
    for (const char* text : {"Zm9", "Zg", "Zm9v-YmFy", "Zm9v$", "Zm9v YmF", "Zg==Zg==", "Z===", "Zm9v_w==", "é"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decode(text), std::nullopt);
    }
}
