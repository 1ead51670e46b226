#include "LocalizedKeys.h"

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
        {"LibraryCatalog.fputs", 2}, {"FleetFreshnessDelegate.string", 1}, {"FleetFreshnessDelegate.string-2", 2}
    });
}

}  // namespace
