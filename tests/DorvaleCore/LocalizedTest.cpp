#include "LocalizedKeys.h"

#include <LocalizationKit/Bundle.h>

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(LocalizedTest, EveryKeyOfTheModuleHasKoreanAndEnglishTexts)
{
    TestSupport::expectKoreanAndEnglishTexts(LOCALIZATION_BUNDLE_DIR, {
        {"section.account", 0}, {"section.apps", 0}, {"Models.return", 0}, {"action.update", 0},
        {"Models.return-2", 1}, {"SoftwareLibraryService.return", 0}, {"SoftwareLibraryService.return-2", 1},
        {"SoftwareLibraryService.return-3", 1}, {"SoftwareLibraryService.return-4", 2},
        {"SoftwareLibraryService.message", 1}, {"SoftwareLibraryService.message-2", 2},
        {"DirectVarnAuth.return", 0}, {"DorvaleHubSoftwarePane.title", 0},
        {"DorvaleHubSoftwarePane.title-2", 0}, {"ProductRuntimeKind.return-3", 0},
        {"ProductRuntimeKind.string-14", 1}, {"ProductRuntimeKind.string-15", 1},
        {"ProductRuntimeKind.string-16", 1}, {"ProductRuntimeKind.string-17", 1},
        {"ProductRuntimeKind.string", 2}, {"ProductRuntimeKind.string-2", 2}, {"ProductRuntimeKind.string-3", 2},
        {"ProductRuntimeKind.message", 0}, {"ProductRuntimeKind.label", 0}, {"ProductRuntimeKind.string-4", 1},
        {"ProductRuntimeKind.string-5", 1}, {"ProductRuntimeKind.string-6", 2}, {"ProductRuntimeKind.string-7", 1},
        {"ProductRuntimeKind.string-9", 1}, {"ProductRuntimeKind.string-12", 1},
        {"ProductRuntimeKind.string-10", 1}, {"ProductRuntimeKind.string-13", 0},
        {"LibraryCatalog.fputs", 2}, {"FleetFreshnessDelegate.string", 1}, {"FleetFreshnessDelegate.string-2", 2},
        {"common.installDone", 0}, {"status.installed", 0}, {"AppLifecycleService.message", 0},
        {"AppLifecycleService.message-2", 0}, {"AppLifecycleService.message-3", 0},
        {"AppLifecycleService.message-4", 1}, {"AppLifecycleService.message-5", 0},
        {"AppLifecycleService.message-6", 1}, {"AppLifecycleService.message-7", 0},
        {"AppLifecycleService.message-8", 2}, {"AppLifecycleService.message-9", 0},
        {"AppLifecycleService.message-10", 0}, {"AppLifecycleService.message-11", 0},
        {"AppLifecycleService.message-12", 1}, {"AppLifecycleService.message-13", 1},
        {"AppLifecycleService.message-14", 1}, {"AppLifecycleService.message-15", 1},
        {"AppLifecycleService.message-16", 0}, {"AppLifecycleService.message-17", 0},
        {"AppLifecycleService.label", 0}, {"AppLifecycleService.label-2", 0}, {"AppLifecycleService.label-3", 0},
        {"AppLifecycleService.string", 1}, {"AppLifecycleService.string-2", 1}, {"AppLifecycleService.fputs", 2},
        {"PreShipValidation.title", 1}, {"PreShipValidation.title-2", 0}, {"PreShipValidation.title-3", 0},
        {"PreShipValidation.title-4", 0}, {"PreShipValidation.title-5", 0}, {"PreShipValidation.title-6", 0},
        {"PreShipValidation.message", 0}, {"PreShipValidation.label", 0}, {"PreShipValidation.message-2", 0},
        {"PreShipValidation.message-3", 0}, {"PreShipValidation.message-4", 0},
        {"PreShipValidation.message-5", 0}, {"PreShipValidation.message-6", 0},
        {"PreShipValidation.message-8", 0}, {"PreShipValidation.message-9", 0},
        {"PreShipValidation.label-2", 0}, {"PreShipValidation.detail", 0}, {"PreShipValidation.string", 1}
    });
}

TEST(LocalizedTest, AnUpdateRewordsTheInstallText)
{
    const auto korean = LocalizationKit::Bundle::open(std::string(LOCALIZATION_BUNDLE_DIR) + "/ko.lproj");
    const auto english = LocalizationKit::Bundle::open(std::string(LOCALIZATION_BUNDLE_DIR) + "/en.lproj");
    ASSERT_TRUE(korean && english);
    for (const auto* bundle : {&*korean, &*english}) {
        SCOPED_TRACE(bundle->path());
        EXPECT_NE(bundle->localizedString("AppLifecycleService.message-4")
                      .find(bundle->localizedString("common.installDone")),
                  std::string::npos);
    }
}

}  // namespace
