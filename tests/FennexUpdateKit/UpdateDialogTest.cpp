/*
 * Checks how updater outcomes become what an update dialog shows: a phase, a message key, its
 * arguments, a detail text and whether an install is offered. Both tables build the outcomes by
 * hand and pass them straight to the dialog's factory functions, so no real check or install runs.
 * The checks are EXPECT ones, so a failing row does not hide the rows after it.
 */
#include "FennexUpdateKit/UpdateDialog.h"

#include <gtest/gtest.h>

using namespace FennexUpdateKit;
using MarketingVersionKit::FennexAppcast::Release;
using Phase = UpdateDialog::Phase;
using Reason = FennexUpdater::NotInstalled::Reason;

TEST(UpdateDialogTest, AFoundReleaseIsOfferedOnlyWithAKeyToVerifyIt)
{
    // Both version parts are filled, which gives the argument "1.42 (42)": the short version, then
    // the build in parentheses.
    const Release release{"1.42", "42", "https://cdn.example/t.zip", 10, "c2ln"};
    struct Case {
        const char* name;
        FennexUpdater::CheckOutcome outcome;
        // The first two rows share one release and differ only in this flag, so it alone accounts
        // for the other message key and the missing install offer.
        bool hasKey;
        Phase phase;
        std::string key;
        std::vector<std::string> arguments;
        std::string detail;
        bool offersInstall;
    };
    const std::vector<Case> cases = {
        {"newer with a key", FennexUpdater::UpdateAvailable{release}, true, Phase::updateAvailable,
         "fennex.update_available", {"1.42 (42)"}, "", true},
        {"newer without a key: named only", FennexUpdater::UpdateAvailable{release}, false, Phase::updateAvailable,
         "fennex.update_available_unverifiable", {"1.42 (42)"}, "", false},
        {"up to date", FennexUpdater::UpToDate{}, true, Phase::upToDate, "fennex.up_to_date", {}, "", false},
        {"failed, with the updater's message", FennexUpdater::CheckFailed{"status 500"}, true, Phase::checkFailed,
         "fennex.check_failed", {}, "status 500", false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const UpdateDialog dialog = UpdateDialog::afterCheck(testCase.outcome, testCase.hasKey);
        EXPECT_EQ(dialog.phase, testCase.phase);
        EXPECT_EQ(dialog.messageKey, testCase.key);
        EXPECT_EQ(dialog.arguments, testCase.arguments);
        EXPECT_EQ(dialog.detail, testCase.detail);
        EXPECT_EQ(dialog.offersInstall, testCase.offersInstall);
        // Derived from the phase instead of a column: the dialog carries the release even when no
        // key can verify it, and the other two phases carry none.
        EXPECT_EQ(dialog.release.has_value(), testCase.phase == Phase::updateAvailable);
    }
}

TEST(UpdateDialogTest, AnInstallEndsNamingTheReleaseAndWhyNothingChanged)
{
    const Release release{"", "42", "https://cdn.example/t.zip", 10, std::nullopt};
    struct Case {
        FennexUpdater::InstallOutcome outcome;
        Phase phase;
        std::string key;
        std::string detail;
    };
    // Four reasons map to three keys. noPublicKey reuses the key that a check without a key gives,
    // while noEnclosure and failed share the general one and differ only in their detail.
    const std::vector<Case> cases = {
        {FennexUpdater::Installed{}, Phase::installed, "fennex.installed", ""},
        {FennexUpdater::NotInstalled{Reason::badSignature, "bad"}, Phase::notInstalled, "fennex.not_installed_signature",
         "bad"},
        {FennexUpdater::NotInstalled{Reason::noPublicKey, "no key"}, Phase::notInstalled,
         "fennex.update_available_unverifiable", "no key"},
        {FennexUpdater::NotInstalled{Reason::noEnclosure, "none"}, Phase::notInstalled, "fennex.not_installed", "none"},
        {FennexUpdater::NotInstalled{Reason::failed, "disk"}, Phase::notInstalled, "fennex.not_installed", "disk"},
    };
    for (const Case& testCase : cases) {
        // Two rows share the key "fennex.not_installed", so for those the compared detail, "none"
        // or "disk", tells which one failed.
        SCOPED_TRACE(testCase.key);
        const UpdateDialog dialog = UpdateDialog::afterInstall(release, testCase.outcome);
        EXPECT_EQ(dialog.phase, testCase.phase);
        EXPECT_EQ(dialog.messageKey, testCase.key);
        EXPECT_EQ(dialog.arguments, std::vector<std::string>{"42"});  // no short version: the build alone
        EXPECT_EQ(dialog.detail, testCase.detail);
        EXPECT_FALSE(dialog.offersInstall);  // never offered twice
    }
    // An install in progress names the release by the same rule as a finished one.
    EXPECT_EQ(UpdateDialog::installing(release).arguments, std::vector<std::string>{"42"});
    EXPECT_FALSE(UpdateDialog::checking().offersInstall);
}
