/*
 * Checks how the credential ID and base URL are kept as KEY=value lines, and when such a pair
 * counts as ready. The fixture binds a store to a path in a temporary home, so a test can write
 * the raw file and load it, or save and inspect the bytes and the mode. Loading is lenient: a
 * missing or undecodable file gives empty credentials. Saving is strict: a value with a line break
 * or a path that cannot be written throws.
 */
#include "VarnCoreKit/CredentialStore.h"

#include "VarnCoreKit/Credentials.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace VarnCoreKit;

namespace {

class CredentialStoreTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    // The declaration order matters: file is built from home, and store from file.
    std::string file = home.file("Library/Application Support/Varn/credentials.env");
    CredentialStore store{file};

    // The mask drops the file type bits that st_mode also carries. If stat fails, the expectation
    // is recorded and the zeroed struct gives mode 0.
    [[nodiscard]] int mode() const
    {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return static_cast<int>(info.st_mode & 07777);
    }
};

TEST_F(CredentialStoreTest, SaveAndLoadRoundTrip)
{
    EXPECT_EQ(store.load(), Credentials{});  // missing file: empty, silently

    store.save("card-1", "https://store.example.com/base?x=1");
    EXPECT_EQ(PlatformKit::readFile(file),
              "VARN_VAULT_CREDENTIAL_ID=card-1\nVARN_BASE_URL=https://store.example.com/base?x=1\n");
    EXPECT_EQ(store.load(), (Credentials{"card-1", "https://store.example.com/base?x=1"}));
    EXPECT_EQ(mode(), 0600);

    // Spaces and tabs around a value are gone after a save and load.
    store.save(" \tcard-2 ", "https://a.example ");
    EXPECT_EQ(store.load(), (Credentials{"card-2", "https://a.example"}));

    store.save("", "https://a.example");  // signed out: present and empty
    EXPECT_EQ(store.load().vaultCredentialID, std::optional<std::string>(""));
    EXPECT_FALSE(store.load().isReady());
}

TEST_F(CredentialStoreTest, ParsesKeyValueLines)
{
    struct Case {
        std::string text;
        Credentials expected;
    };
    const std::vector<Case> cases = {
        {"  VARN_VAULT_CREDENTIAL_ID  =  c1  \n\tVARN_BASE_URL= https://h/x?a=b=c \n", {"c1", "https://h/x?a=b=c"}},
        {"# VARN_VAULT_CREDENTIAL_ID=commented\n   # VARN_BASE_URL=also\nVARN_VAULT_CREDENTIAL_ID=c#2\n", {"c#2", std::nullopt}},
        {"no equals sign\nOTHER=1\n=empty key\nVARN_BASE_URL=https://h\n", {std::nullopt, "https://h"}},
        {"VARN_VAULT_CREDENTIAL_ID=first\nVARN_VAULT_CREDENTIAL_ID=second\n", {"second", std::nullopt}},
        {"VARN_VAULT_CREDENTIAL_ID=crlf\r\nVARN_BASE_URL=https://h\r\n", {"crlf", "https://h"}},
        {"\n\n\nVARN_BASE_URL=\n", {std::nullopt, ""}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        TestSupport::writeTestFile(file, testCase.text);
        EXPECT_EQ(store.load(), testCase.expected);
    }
}

TEST_F(CredentialStoreTest, UnreadableFileWarnsAndReadsEmpty)
{
    // The bytes FF and FE never occur in valid UTF-8, so this file cannot be read as text.
    TestSupport::writeTestFile(file, "VARN_VAULT_CREDENTIAL_ID=\xff\xfe\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.load(), Credentials{});
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(warning.starts_with("warning: failed to read credentials: ")) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
}

TEST_F(CredentialStoreTest, FileIsOwnerOnlyAlsoOverWiderFile)
{
    // Starting from 0644 shows that a save narrows the mode of an existing file and does not carry
    // it over.
    TestSupport::writeTestFile(file, "VARN_VAULT_CREDENTIAL_ID=old\n", 0644);
    ASSERT_EQ(mode(), 0644);
    store.save("new", "https://h");
    EXPECT_EQ(mode(), 0600);
    EXPECT_EQ(store.load().vaultCredentialID, "new");
}

TEST_F(CredentialStoreTest, RefusesValuesWithLineBreaks)
{
    store.save("card", "https://h");
    // A line break inside a value would start a new line in the file, to be read as a key of its
    // own. Even a trailing one is refused, not trimmed as a trailing space is.
    for (const auto& [id, url] : std::vector<std::pair<std::string, std::string>>{
             {"card\nVARN_BASE_URL=http://evil", "https://h"}, {"card", "https://h\n"}, {"c\rd", "https://h"}}) {
        SCOPED_TRACE(id + url);
        EXPECT_THROW(store.save(id, url), CredentialError);
    }
    EXPECT_EQ(store.load(), (Credentials{"card", "https://h"})) << "the file is untouched";
}

TEST_F(CredentialStoreTest, SaveFailureIsThrown)
{
    // A regular file stands where the parent folder would have to be, so the folder cannot be
    // made.
    const std::string blocked = home.file("blocker");
    TestSupport::writeTestFile(blocked, "a file, not a folder");
    EXPECT_THROW(CredentialStore(blocked + "/credentials.env").save("x", "https://h"), PlatformKit::FileError);
}

TEST(CredentialsTest, IsReady)
{
    struct Case {
        Credentials credentials;
        bool ready;
    };
    const std::vector<Case> cases = {
        {{"card", "https://store.example.com"}, true},
        {{"card", "HTTPS://store.example.com/base"}, true},
        {{"card", "http://127.0.0.1:8080"}, true},
        {{" card ", "https://h"}, true},
        {{"  \t", "https://h"}, false},
        {{std::nullopt, "https://h"}, false},
        {{"card", std::nullopt}, false},
        {{"card", "ftp://h"}, false},
        {{"card", "https:///no-host"}, false},
        {{"card", "not a url"}, false},
        {{"card", "store.example.com"}, false},
        {{"card", " https://h"}, false},  // the base URL is not trimmed
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.credentials.vaultCredentialID.value_or("<none>") + " "
                     + testCase.credentials.baseURL.value_or("<none>"));
        EXPECT_EQ(testCase.credentials.isReady(), testCase.ready);
    }
}

}  // namespace
