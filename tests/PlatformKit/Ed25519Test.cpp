/*
 * Checks verifyEd25519FileSignature, which takes a file's path, a base64 signature and a base64
 * public key, returns normally on a match and throws SignatureError otherwise. The helper
 * refusal() turns that into a value to compare: std::nullopt for acceptance, or the kind of the
 * error. One test uses a published signature; the other signs with two SigningKey objects, so that
 * content, signature and key can be swapped one at a time.
 */
#include "PlatformKit/Ed25519.h"

#include "SigningKey.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace PlatformKit;

namespace {

std::optional<SignatureError::Kind> refusal(const std::string& path, const std::string& signature,
                                            const std::string& key)
{
    // An exception of another type is not caught here, so it fails the test instead of passing for
    // a refusal.
    try {
        verifyEd25519FileSignature(path, signature, key);
        return std::nullopt;
    } catch (const SignatureError& error) {
        // A refusal has to carry a message as well as a kind.
        EXPECT_FALSE(std::string(error.what()).empty());
        return error.kind();
    }
}

}  // namespace

TEST(Ed25519Test, AcceptsThePublishedTestVector)
{
    // RFC 8032, section 7.1, test 1: the empty message.
    const TestSupport::TempHome home;
    TestSupport::writeTestFile(home.file("empty"), "");
    EXPECT_EQ(refusal(home.file("empty"),
                      "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==",
                      "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="),
              std::nullopt);
    // Signature and key stay the same and the content gains one byte, which shows that the file
    // itself is being checked.
    TestSupport::writeTestFile(home.file("other"), "x");
    EXPECT_EQ(refusal(home.file("other"),
                      "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==",
                      "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="),
              SignatureError::Kind::badSignature);
}

TEST(Ed25519Test, AcceptsOnlyTheRightSignatureByTheRightKey)
{
    const TestSupport::TempHome home;
    const TestSupport::SigningKey key;
    const TestSupport::SigningKey stranger;
    std::string content(3 * 1024 * 1024 + 17, '\0');  // bigger than one page, not a multiple of it
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The pattern repeats every 251 bytes, which does not divide a power-of-two block size, so
        // blocks read twice or in the wrong order would change the content.
        content[i] = static_cast<char>(i % 251);
    }
    const std::string zip = home.file("release.zip");
    TestSupport::writeTestFile(zip, content);
    const std::string good = key.sign(content);
    std::string flipped = content;
    // One bit changes in the middle, where a check that read just the start or the end of the file
    // would miss it.
    flipped[content.size() / 2] ^= 1;
    const std::string publicKey = key.publicKeyBase64();

    using Kind = SignatureError::Kind;
    // An empty or blank signature is missing, while one that is there but cannot be decoded or has
    // the wrong length is bad. The cut to 84 characters is still valid base64, but gives 63 bytes
    // instead of 64. A key that cannot be used has its own kind, so a good signature is not blamed
    // for it: "AAAA" decodes to 3 bytes, short of the 32 a key has.
    const struct {
        const char* name;
        std::string signature;
        std::string key;
        std::optional<Kind> expected;
    } cases[] = {
        {"right", good, publicKey, std::nullopt},
        {"blanks around both", "\n " + good + "\n", " " + publicKey + "\n", std::nullopt},
        {"missing", "", publicKey, Kind::missingSignature},
        {"blank", " \n", publicKey, Kind::missingSignature},
        {"other content", key.sign(flipped), publicKey, Kind::badSignature},
        {"other key", stranger.sign(content), publicKey, Kind::badSignature},
        {"stranger's key", good, stranger.publicKeyBase64(), Kind::badSignature},
        {"not base64", "not base64!", publicKey, Kind::badSignature},
        {"too short", good.substr(0, 84), publicKey, Kind::badSignature},
        {"key missing", good, "", Kind::unusableKey},
        {"key not base64", good, "-----", Kind::unusableKey},
        {"key too short", good, "AAAA", Kind::unusableKey},
        {"key too long", good, publicKey.substr(0, 43) + "AAAA", Kind::unusableKey},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(refusal(zip, testCase.signature, testCase.key), testCase.expected);
    }

    // A changed file no longer verifies.
    TestSupport::writeTestFile(zip, flipped);
    EXPECT_EQ(refusal(zip, good, publicKey), Kind::badSignature);
    // A missing path and a folder both count as unreadable, which keeps trouble with the file
    // apart from a signature that does not match.
    EXPECT_EQ(refusal(home.file("missing.zip"), good, publicKey), Kind::unreadableFile);
    EXPECT_EQ(refusal(home.path(), good, publicKey), Kind::unreadableFile);
}
