/*
 * Checks that a device identity is made on first use, stored, and given back unchanged by later
 * calls. A file that cannot be read or written causes a warning on stderr, and the caller still
 * gets an identity.
 */
#include "VarnCoreKit/DeviceStore.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VarnCoreKit;

namespace {

TEST(DeviceStoreTest, MakesIdentityOnceAndKeepsIt)
{
    TestSupport::TempHome home;
    const std::string file = home.file("Library/Application Support/Varn/device.json");
    const DeviceStore store(file);

    const DeviceIdentity first = store.current();
    EXPECT_EQ(first.os, "mac");
    // 36 characters are the text form of a UUID: 32 hex digits and 4 hyphens.
    ASSERT_EQ(first.deviceId.size(), 36u);
    EXPECT_EQ(first.deviceId.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
    const double seconds = PlatformKit::unixSeconds(first.registeredAt);
    EXPECT_EQ(seconds, std::floor(seconds)) << "whole seconds, as later loads give";
    EXPECT_TRUE(PlatformKit::fileExists(file));
    EXPECT_EQ(store.current(), first);

    // A broken file is replaced, not just skipped: the new identity is stored, so the call after
    // it returns the same one.
    TestSupport::writeTestFile(file, "{broken");
    testing::internal::CaptureStderr();
    const DeviceIdentity replaced = store.current();
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("warning: failed to load device.json: "));
    EXPECT_NE(replaced.deviceId, first.deviceId);
    EXPECT_EQ(store.current(), replaced);
}

TEST(DeviceStoreTest, UnstorableIdentityIsMadeAnewEachTime)
{
    TestSupport::TempHome home;
    // A regular file takes the place of the parent folder, so nothing can be stored and each call
    // starts afresh.
    TestSupport::writeTestFile(home.file("blocker"), "file");
    const DeviceStore store(home.file("blocker/device.json"));

    testing::internal::CaptureStderr();
    const DeviceIdentity first = store.current();
    const DeviceIdentity second = store.current();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(first.deviceId, second.deviceId);
    EXPECT_NE(warnings.find("warning: device identity persist failed: "), std::string::npos) << warnings;
}

}  // namespace
