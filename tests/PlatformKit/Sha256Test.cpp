/*
 * Checks the streaming SHA-256 class against known digests, against itself when fed in pieces, and
 * against sha256OfFile(). Each object serves one digest: update() any number of times, then
 * finish() once.
 */
#include "PlatformKit/Sha256.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlatformKit;

TEST(Sha256Test, KnownDigestsWholeAndInPieces)
{
    const struct {
        std::string input;
        std::string hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(200'000, 'a'), ""},  // only the piecewise agreement is checked
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input.size());
        Sha256 whole;
        whole.update(testCase.input);
        const auto digest = whole.finish();
        Sha256 pieces;
        // 7777 is no multiple of the 64-byte block, so pieces end inside a block and the rest must
        // be carried over. 200,000 bytes make 26 pieces, the last of 5,575. Empty input skips the
        // loop, so finish() must also work without an update().
        for (std::size_t at = 0; at < testCase.input.size(); at += 7777) {
            pieces.update(std::string_view(testCase.input).substr(at, 7777));
        }
        EXPECT_EQ(pieces.finish(), digest);
        if (testCase.input.size() < 1000) {
            EXPECT_EQ(hexLowercase(digest), testCase.hex);
        }
    }
}

TEST(Sha256Test, FilesAreStreamedAndUnreadableOnesAbsent)
{
    TestSupport::TempHome home;
    const std::string big(300'000, 'x');
    TestSupport::writeTestFile(home.file("big"), big);
    Sha256 expected;
    expected.update(big);
    EXPECT_EQ(sha256OfFile(home.file("big")), expected.finish());
    EXPECT_EQ(sha256OfFile(home.file("missing")), std::nullopt);
    EXPECT_EQ(sha256OfFile(home.path()), std::nullopt);  // a folder
    Sha256 finished;
    (void)finished.finish();
    // Adding data after finish() is refused with an exception.
    EXPECT_THROW(finished.update("late"), CryptoError);
}
