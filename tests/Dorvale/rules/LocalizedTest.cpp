/*
 * Checks the Korean and English text bundles against what the view rules ask of them. The first
 * test walks a table of keys and wants a text with the right number of placeholders in both
 * languages. The second goes through the whole English table to hold the Korean wording to one
 * term. Both open the bundles from LOCALIZATION_BUNDLE_DIR and stop at once if either cannot be
 * opened. A key that a rule starts to use is covered only after it gets a row in the table.
 */
#include "LocalizationKit/Bundle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Key {
    const char* name;
    // One number serves both languages, so a placeholder dropped or doubled in a single
    // translation makes that bundle fail.
    std::size_t slots;
};

// Every key the view rules name, with the number of slots its texts take.
const std::vector<Key> ruleKeys{
        {"section.apps", 0},
        {"section.account", 0},
        {"section.updates", 0},
        {"section.fleet", 0},
        {"section.validation", 0},
        {"section.developer", 0},
        {"hub.group_store", 0},
        {"DorvaleHubSoftwarePane.title", 0},
        {"DorvaleHubSoftwarePane.title-2", 0},
        {"ProductRuntimeKind.return-3", 0},
        {"common.all", 0},
        {"software.stats", 5},
        {"DorvaleHubSoftwarePane.label-3", 0},
        {"DorvaleHubSoftwarePane.message-2", 0},
        {"DorvaleHubSoftwarePane.label-4", 0},
        {"DorvaleHubSoftwarePane.message-3", 0},
        {"action.details", 0},
        {"action.open", 0},
        {"action.update", 0},
        {"action.delete", 0},
        {"action.install", 0},
        {"action.rollback", 0},
        {"action.sign_in", 0},
        {"common.details_named", 1},
        {"common.open_named", 1},
        {"common.update_named", 1},
        {"common.delete_named", 1},
        {"common.install_named", 1},
        {"status.installed", 0},
        {"status.not_installed", 0},
        {"status.installing", 0},
        {"status.updating", 0},
        {"status.no_bundle", 0},
        {"software.dev_chip", 0},
        {"ProductDetailView.return", 0},
        {"ProductDetailView.return-3", 0},
        {"ProductDetailView+Content.title-2", 0},
        {"ProductDetailView+Content.label-2", 0},
        {"ProductDetailView+Content.label-3", 0},
        {"detail.gallery", 0},
        {"detail.heading_details", 0},
        {"detail.heading_description", 0},
        {"detail.no_images", 0},
        {"common.none", 0},
        {"common.signedIn", 0},
        {"account.sync_retry", 0},
        {"account.switch_web_sign_in", 0},
        {"account.sign_in_web", 0},
        {"account.sign_in_vault", 0},
        {"account.apply_token", 0},
        {"account.endpoint_override", 2},
        {"account.endpoint_malformed", 2},
        {"account.endpoint_drift", 1},
        {"fleet.chip_version", 0},
        {"fleet.chip_source", 0},
        {"fleet.reinstall", 0},
        {"fleet.open_ordwin", 0},
        {"fleet.reinstall_named", 1},
        {"FleetFreshnessDelegate.string", 1},
        {"updates.pile_receive", 0},
        {"updates.pile_receive_help", 0},
        {"updates.pile_fennex", 0},
        {"updates.pile_fennex_help", 0},
        {"updates.pile_reinstall", 0},
        {"updates.pile_reinstall_help", 0},
        {"updates.pile_queue", 0},
        {"updates.pile_queue_help", 0},
        {"updates.update_all", 0},
        {"updates.open_queue", 0},
        {"updates.empty", 0},
        {"DorvaleHubValidationPane.label", 0},
        {"DorvaleHubValidationPane.label-2", 0},
        {"account.sync_issue", 0},
        {"DorvaleHubSoftwarePane.label", 0},
        {"DorvaleHubSoftwarePane.string", 1},
        {"software.blurb", 1},
};

// Counts placeholders, with or without a position: "%@" and "%ld" are one each, and "%1$@ / %2$@"
// is two. The plus sign takes "ld" as a single match. A percent sign followed by something else,
// as in "50% off", is not counted.
std::size_t slotCount(const std::string& text)
{
    // Static, so the pattern is compiled on the first call and reused for the remaining texts.
    static const std::regex slot(R"(%(\d+\$)?[@dsl]+)");
    // A default-constructed iterator marks the end of the matches; the distance is signed, hence
    // the cast.
    return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), slot),
                                                  std::sregex_iterator()));
}

}  // namespace

TEST(LocalizedTest, EveryKeyOfTheRulesHasKoreanAndEnglishTexts)
{
    const std::string folder = LOCALIZATION_BUNDLE_DIR;
    const auto korean = LocalizationKit::Bundle::open(folder + "/ko.lproj");
    const auto english = LocalizationKit::Bundle::open(folder + "/en.lproj");
    // Has to stop the test, because both results are dereferenced below.
    ASSERT_TRUE(korean && english) << folder;
    for (const Key& key : ruleKeys) {
        SCOPED_TRACE(key.name);
        // Iterates over addresses because an initializer list of bundles would copy them.
        for (const auto* bundle : {&*korean, &*english}) {
            const std::string text = bundle->localizedString(key.name);
            // A text equal to its own key counts as not translated. The comparison is between a
            // std::string and a C string, so it looks at the characters.
            EXPECT_NE(text, key.name) << bundle->path();
            EXPECT_EQ(slotCount(text), key.slots) << bundle->path() << ": " << text;
        }
    }
}

// Korean calls the developer's fleet by one word, 함대, wherever the English text names
// it (the command word "fleet" stays as it is typed); no text uses another word for it.
TEST(LocalizedTest, KoreanCallsTheFleetByOneWord)
{
    const std::string folder = LOCALIZATION_BUNDLE_DIR;
    const auto korean = LocalizationKit::Bundle::open(folder + "/ko.lproj");
    const auto english = LocalizationKit::Bundle::open(folder + "/en.lproj");
    ASSERT_TRUE(korean && english) << folder;
    const LocalizationKit::StringsFile::Table koreanTexts = korean->localizedTable();
    // Ignores case to catch "Fleet" at the start of a label as well as "fleet" inside a sentence.
    const std::regex fleet("fleet", std::regex::icase);
    // Counts the texts that were really compared; the check after the loop relies on it.
    std::size_t named = 0;
    for (const auto& [key, text] : english->localizedTable()) {
        if (!std::regex_search(text, fleet)) {
            continue;
        }
        SCOPED_TRACE(key);
        ++named;
        const auto said = koreanTexts.find(key);
        // Must end the test on a key that Korean lacks, since the next check reads through the
        // iterator.
        ASSERT_NE(said, koreanTexts.end());
        // The untranslated word is accepted in lower case only, the form in which it is typed as a
        // command.
        EXPECT_TRUE(said->second.find("함대") != std::string::npos || said->second.find("fleet") != std::string::npos)
            << said->second;
    }
    // Keeps the loop from passing without having compared anything, for instance if the English
    // table came back empty.
    EXPECT_GE(named, 10u);
    // "플릿" is the other word; "템플릿" (template) only holds its letters.
    const auto count = [](const std::string& text, const std::string& word) {
        std::size_t found = 0;
        // Continues behind the word just found, so matches do not overlap. Positions are bytes,
        // which is fine for UTF-8 because a whole word is searched for.
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
            ++found;
        }
        return found;
    };
    for (const auto& [key, text] : koreanTexts) {
        // The longer word contains the shorter one once, so equal counts mean the shorter never
        // stands alone. A text with one of each would give 2 against 1 and fail. This covers the
        // whole Korean table, not just texts whose English names the fleet.
        EXPECT_EQ(count(text, "플릿"), count(text, "템플릿")) << key << ": " << text;
    }
}
