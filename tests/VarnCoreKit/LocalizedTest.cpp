#include "LocalizedKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalizedTest, EveryKeyOfTheModuleHasKoreanAndEnglishTexts)
{
    TestSupport::expectKoreanAndEnglishTexts(LOCALIZATION_BUNDLE_DIR, {
        {"VarnAPIClient.return", 1}, {"VarnAPIClient.return-2", 0}, {"VarnAPIClient.return-3", 1},
        {"VarnAPIClient.return-4", 1}, {"VarnAPIClient.return-5", 2}, {"Folder.message", 1},
        {"Folder.message-2", 1}, {"folder.error.already_registered", 0}, {"folder.error.not_found", 0},
        {"LibraryController.message", 1}, {"LibraryController.message-2", 1},
        {"LibraryController.message-3", 1}, {"LibraryController.message-4", 1},
        {"ProductActivityBook.return", 1}
    });
}

}  // namespace
