/*
 * Checks how the access list of a keychain item is put together and how keychain calls with a time
 * limit behave. The access cases write real files into a temporary home, because a path's
 * existence, its executable bit and a leading dot in its name decide whether it is trusted. The
 * time limit cases run against a backend in memory, which first answers at once and is then slowed
 * down far beyond the limit.
 */
#include "KeychainKit/KeychainItemIO.h"

#include "KeychainKit/KeychainAccessible.h"
#include "KeychainKit/KeychainTrustedAccess.h"
#include "KeychainKit/MemoryKeychainBackend.h"

#include "PlatformKit/Environment.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace KeychainKit;
using namespace std::chrono_literals;

TEST(KeychainItemIOTest, AccessListTrustsTheCallerAndExistingApplications)
{
    TestSupport::TempHome home;
    const std::string helper = home.file("bin/dorvale");
    TestSupport::writeTestFile(helper, "#!/bin/sh\n", 0755);

    // No trusted access gives no access list at all, which is not the same as a list without
    // paths: that one still trusts the caller.
    EXPECT_EQ(KeychainItemIO::makeAccess(std::nullopt), std::nullopt);

    // missing/App is not on disk and drops out, and the running executable goes in front: two
    // paths in, one kept, two in the result.
    const std::optional<KeychainAccess> access =
        KeychainItemIO::makeAccess(KeychainTrustedAccess{"Dorvale", {home.file("missing/App"), helper}});
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->label, "Dorvale");
    EXPECT_EQ(access->trustedApplications,
              (std::vector<std::string>{PlatformKit::currentExecutablePath(), helper}));
}

TEST(KeychainItemIOTest, DualEntryControlPlaneTakesTheFirstVisibleExecutableAndAnExecutableHelper)
{
    TestSupport::TempHome home;
    const std::string hiddenOnly = home.file("Hidden.app");
    TestSupport::writeTestFile(hiddenOnly + "/Contents/MacOS/.DS_Store", "");
    const std::string notExecutable = home.file("helper.txt");
    // Mode 0644 lacks the executable bit, so the helper is turned down although it exists.
    TestSupport::writeTestFile(notExecutable, "text", 0644);

    const KeychainTrustedAccess none =
        KeychainTrustedAccess::dualEntryControlPlane(hiddenOnly, notExecutable, "Dorvale");
    EXPECT_EQ(none, (KeychainTrustedAccess{"Dorvale", {}}));
    // Even with no paths the calling program is trusted.
    const std::optional<KeychainAccess> access = KeychainItemIO::makeAccess(none);
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->trustedApplications, std::vector<std::string>{PlatformKit::currentExecutablePath()});

    const std::string bundle = home.file("Dorvale.app");
    TestSupport::writeTestFile(bundle + "/Contents/MacOS/.hidden", "");
    TestSupport::writeTestFile(bundle + "/Contents/MacOS/Dorvale", "gui", 0755);
    const std::string helper = bundle + "/Contents/Helpers/dorvale";
    TestSupport::writeTestFile(helper, "cli", 0755);
    EXPECT_EQ(KeychainTrustedAccess::dualEntryControlPlane(bundle, helper, "Dorvale"),
              (KeychainTrustedAccess{"Dorvale", {bundle + "/Contents/MacOS/Dorvale", helper}}));

    EXPECT_EQ(KeychainTrustedAccess::dualEntryControlPlane(home.file("Missing.app"), helper, "L"),
              (KeychainTrustedAccess{"L", {helper}}));
}

TEST(KeychainItemIOTest, BoundedCallsReturnWhatFinishesInTime)
{
    MemoryKeychainBackend backend;
    // "b" is written before "a", so the listing {"a", "b"} below cannot be plain insertion order.
    ASSERT_TRUE(KeychainItemIO::write(backend, "svc", "b", "2", KeychainAccessible::whenUnlocked, std::nullopt).ok());
    ASSERT_TRUE(KeychainItemIO::write(backend, "svc", "a", "1", KeychainAccessible::whenUnlocked, std::nullopt).ok());

    EXPECT_EQ(KeychainItemIO::read(backend, "svc", "a", 2s), (KeychainItemIO::ReadResult{KeychainRead::found("1"), false}));
    EXPECT_EQ(KeychainItemIO::read(backend, "svc", "none", 2s), (KeychainItemIO::ReadResult{KeychainRead::absent(), false}));
    EXPECT_EQ(KeychainItemIO::listAccounts(backend, "svc", 2s), (std::vector<std::string>{"a", "b"}));

    // With 10 s of delay against a limit of 20 ms, the calls can return in time only by giving up.
    // The read reports this with its second field, while the listing just comes back empty.
    backend.setReadDelay(10s);
    EXPECT_EQ(KeychainItemIO::read(backend, "svc", "a", 20ms), (KeychainItemIO::ReadResult{KeychainRead::failed(), true}));
    EXPECT_EQ(KeychainItemIO::listAccounts(backend, "svc", 20ms), std::vector<std::string>{});
    // The backend's destructor releases the two stalled calls and waits for them.
}
