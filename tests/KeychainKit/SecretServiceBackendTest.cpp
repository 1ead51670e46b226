/*
 * Exercises the Secret Service backend, mostly through a caching store on top of it, in three
 * situations: a working service, an unreachable one and a locked keyring. Each test is skipped
 * unless environment variables announce the session it needs. Values are written through one store
 * and checked through another, so that the answers come from the service and not from what the
 * writer holds. Failures must stay distinct from absent items and from timeouts.
 */
#include "KeychainKit/SecretServiceBackend.h"

#include "KeychainKit/CachedKeychainStore.h"
#include "KeychainKit/KeychainAccessible.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Uuid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace KeychainKit;
using namespace std::chrono_literals;

namespace {

// The value must be exactly "1": a variable that is unset, empty or set to "true" counts as off.
bool environmentFlag(const char* name)
{
    return PlatformKit::environmentValue(name).value_or("") == "1";
}

}  // namespace

// Runs against the real Secret Service that scripts/with-keyring.sh starts in a private
// session (its keyring lives in a temporary folder).
TEST(SecretServiceBackendTest, RoundTripsThroughTheSecretService)
{
    if (!environmentFlag("DORVALE_SECRET_SERVICE_AVAILABLE")) {
        GTEST_SKIP() << "no Secret Service in this session (run under scripts/with-keyring.sh)";
    }
    // A new UUID in the service name keeps items of other runs out of the lookups and out of the
    // account listing.
    const std::string service = "net.kelvane.dorvale.test." + PlatformKit::newUuidString();
    // The explicit length of 5 is needed: without it the string would end at the zero byte and
    // hold just "tok".
    const std::string binary("tok\x00\xff", 5);

    CachedKeychainStore writer(SecretServiceBackend::shared(), service, KeychainAccessible::whenUnlockedThisDeviceOnly,
                               2s, KeychainTrustedAccess{"Dorvale test", {}});
    ASSERT_TRUE(writer.set("first", "alpha")) << writer.lastError().value_or("");
    ASSERT_TRUE(writer.set("비밀", "beta")) << writer.lastError().value_or("");
    ASSERT_TRUE(writer.setData(binary, "gamma")) << writer.lastError().value_or("");
    ASSERT_TRUE(writer.set("second", "alpha")) << "an existing item is updated in place";

    CachedKeychainStore reader(service, KeychainAccessible::whenUnlockedThisDeviceOnly, 2s);
    EXPECT_EQ(reader.string("alpha").value(), "second");
    EXPECT_EQ(reader.string("beta").value(), "비밀");
    EXPECT_EQ(reader.data("gamma").value(), binary);
    // "delta" was not written, and that has to read as absent, not as failed.
    EXPECT_EQ(reader.data("delta"), KeychainRead::absent());
    EXPECT_FALSE(reader.lastReadTimedOut());
    EXPECT_EQ(reader.listAccounts(), (std::vector<std::string>{"alpha", "beta", "gamma"}));

    for (const char* account : {"alpha", "beta", "gamma"}) {
        EXPECT_TRUE(writer.remove(account)) << writer.lastError().value_or("");
    }
    EXPECT_TRUE(writer.remove("alpha")) << "deleting what is gone is no failure";
    // The earlier reader has already seen "alpha" and may still hold it, so the removal is checked
    // through a new store.
    CachedKeychainStore after(service, KeychainAccessible::whenUnlockedThisDeviceOnly, 2s);
    EXPECT_EQ(after.data("alpha"), KeychainRead::absent());
    EXPECT_EQ(after.listAccounts(), std::vector<std::string>{});
}

// Run by CTest with a session bus address that leads nowhere (see CMakeLists.txt).
TEST(SecretServiceBackendTest, UnreachableServiceFailsReadsAndRefusesChanges)
{
    if (!environmentFlag("DORVALE_SECRET_SERVICE_UNREACHABLE")) {
        GTEST_SKIP() << "needs a session bus that leads nowhere (CTest sets it up)";
    }
    SecretServiceBackend& backend = SecretServiceBackend::shared();
    // Failed, not absent: a caller must not take an unreachable service for a missing item. The
    // account listing below has no such distinction and is simply empty.
    EXPECT_EQ(backend.copyMatching("svc", "acct"), KeychainRead::failed());
    EXPECT_EQ(backend.accounts("svc"), std::vector<std::string>{});

    CachedKeychainStore store("svc", KeychainAccessible::whenUnlockedThisDeviceOnly, 2s);
    EXPECT_EQ(store.data("acct"), KeychainRead::failed());
    EXPECT_FALSE(store.lastReadTimedOut());
    EXPECT_FALSE(store.set("s3cret", "acct"));
    // Fatal on purpose, since the lines below dereference the optional.
    ASSERT_TRUE(store.lastError().has_value());
    EXPECT_NE(store.lastError()->find("Secret Service"), std::string::npos) << *store.lastError();
    // The error text names the service but must not carry the value that was to be stored.
    EXPECT_EQ(store.lastError()->find("s3cret"), std::string::npos);
    EXPECT_FALSE(store.remove("acct"));
    EXPECT_NE(store.lastError()->find("Secret Service"), std::string::npos) << *store.lastError();
}

// Run by CTest in a session of its own (see CMakeLists.txt): locking the keyring would
// disturb the other tests of a shared session, and nothing here can unlock it again.
TEST(SecretServiceBackendTest, LockedKeyringFailsReadsAndRefusesChangesWithoutPrompt)
{
    if (!environmentFlag("DORVALE_SECRET_SERVICE_LOCK_TEST") || !environmentFlag("DORVALE_SECRET_SERVICE_AVAILABLE")) {
        GTEST_SKIP() << "needs a keyring of its own that it may lock (CTest sets it up)";
    }
    const std::string service = "net.kelvane.dorvale.test." + PlatformKit::newUuidString();
    CachedKeychainStore writer(service, KeychainAccessible::whenUnlockedThisDeviceOnly, 2s);
    // The item has to exist before the keyring is locked. Otherwise the read below could fail to
    // find it for a reason that has nothing to do with the lock.
    ASSERT_TRUE(writer.set("kept", "alpha")) << writer.lastError().value_or("");

    // With --print-reply the command waits for the service's answer, so the lock request has been
    // handled before the reads start. An exit status other than 0 ends the test here.
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                          "org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);

    // An unlock would need a prompt: the read fails at once instead of waiting on one.
    CachedKeychainStore reader(service, KeychainAccessible::whenUnlockedThisDeviceOnly, 2s);
    // The bound of 1 s lies below the store's own limit of 2 s, so a read that merely ran into its
    // timeout would not pass.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.data("alpha"), KeychainRead::failed());
    EXPECT_FALSE(reader.lastReadTimedOut());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    // "alpha" exists and "beta" does not, so both updating and creating an item are shown to be
    // refused.
    EXPECT_FALSE(reader.set("new", "alpha"));
    EXPECT_NE(reader.lastError().value_or("").find("locked"), std::string::npos) << reader.lastError().value_or("");
    EXPECT_FALSE(reader.set("new", "beta"));
    EXPECT_NE(reader.lastError().value_or("").find("locked"), std::string::npos) << reader.lastError().value_or("");
    EXPECT_FALSE(writer.remove("alpha")) << "the item is still there";
    // This store wrote "kept" itself, so an answer from its memory would be that value instead of
    // a failure.
    EXPECT_EQ(writer.string("alpha"), KeychainRead::failed()) << "not cached: this is the locked keychain's answer";
}
