/*
 * Checks that the application's file locations are derived from the current home folder, and that
 * asking for them leaves the disk untouched.
 */
#include "VarnCoreKit/AppPaths.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace VarnCoreKit;

namespace {

TEST(AppPathsTest, LocationsFollowTheHomeFolder)
{
    // The temporary home must be in place before the first lookup.
    TestSupport::TempHome home;
    const std::string support = home.file("Library/Application Support/Varn");
    EXPECT_EQ(AppPaths::support(), support);
    EXPECT_EQ(AppPaths::credentialsFile(), support + "/credentials.env");
    EXPECT_EQ(AppPaths::foldersFile(), support + "/folders.json");
    EXPECT_EQ(AppPaths::installationsFile(), support + "/installations.json");
    EXPECT_EQ(AppPaths::deviceFile(), support + "/device.json");
    EXPECT_EQ(AppPaths::ledgerFile(), support + "/ledger.json");
    // Both ledger names lead to one file, so writing through either changes the other.
    EXPECT_EQ(AppPaths::legacyLedgerFile(), AppPaths::ledgerFile());
    EXPECT_EQ(AppPaths::productDir(12), support + "/products/12");
    EXPECT_EQ(AppPaths::defaultInstallDir(), home.file("Applications/Varn"));
    // The database lies in a folder beside the support folder, not inside it.
    EXPECT_EQ(AppPaths::sqliteFile(), home.file("Library/Application Support/net.kelvane.varn/app.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(support)) << "nothing is created";
}

}  // namespace
