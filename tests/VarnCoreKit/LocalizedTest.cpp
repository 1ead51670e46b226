/*
 * Checks that each listed key has a text in the Korean and the English bundle, and that both texts
 * hold the expected number of format slots. A differing count would leave an argument unused or a
 * slot unfilled.
 */
#include "LocalizationKit/Bundle.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The slots of a text ("%@", "%1$@", "%d" …), in order.
std::vector<std::string> slots(const std::string& text)
{
    // Length letters belong to the slot, so "%ld" counts once, as does "%1$@". A form with a
    // precision, such as "%.2f", is not matched.
    static const std::regex slot(R"(%(\d+\$)?[@dsl]+)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), slot); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

TEST(LocalizedTest, EveryKeyOfTheModuleHasKoreanAndEnglishTexts)
{
    const auto korean = LocalizationKit::Bundle::open(std::string(LOCALIZATION_BUNDLE_DIR) + "/ko.lproj");
    const auto english = LocalizationKit::Bundle::open(std::string(LOCALIZATION_BUNDLE_DIR) + "/en.lproj");
    // Stops here if either bundle failed to open, since the loop dereferences both.
    ASSERT_TRUE(korean && english);
    struct Key {
        const char* name;
        std::size_t slotCount;
    };
    // The list is kept by hand, so a new key is checked only once it is added with its slot count.
    for (const Key& key : std::vector<Key>{
             {"VarnAPIClient.return", 1}, {"VarnAPIClient.return-2", 0}, {"VarnAPIClient.return-3", 1},
             {"VarnAPIClient.return-4", 1}, {"VarnAPIClient.return-5", 2}, {"Folder.message", 1},
             {"Folder.message-2", 1}, {"folder.error.already_registered", 0}, {"folder.error.not_found", 0},
             {"LibraryController.message", 1}, {"LibraryController.message-2", 1},
             {"LibraryController.message-3", 1}, {"LibraryController.message-4", 1},
             {"ProductActivityBook.return", 1}, {"CLISessionProbe.message", 1}, {"CLISessionProbe.message-2", 0},
             {"session.msg.login_needed", 0}, {"session.msg.status_unknown", 0}, {"session.msg.logged_in", 0}}) {
        SCOPED_TRACE(key.name);
        for (const auto* bundle : {&*korean, &*english}) {
            SCOPED_TRACE(bundle->path());
            const std::string text = bundle->localizedString(key.name);
            // A result equal to the key is taken to mean that the bundle has no text for it.
            EXPECT_NE(text, key.name) << "the key has a text";
            EXPECT_EQ(slots(text).size(), key.slotCount) << text;
        }
    }
}

}  // namespace
