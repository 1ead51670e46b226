/*
 * Checks that the Korean and the English bundle both carry a text for a fixed list of keys, and
 * that each text has as many format slots as the list gives for its key. The bundles are opened
 * once, then each key is looked up in both and its slots are counted with a regular expression. A
 * last check ties the wording of two keys together within each language.
 */
#include "LocalizationKit/Bundle.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The slots of a text ("%@", "%1$@", "%d" …), in order.
std::vector<std::string> slots(const std::string& text)
{
    // One slot is a percent sign, an optional position such as 1$, then a run of the letters @, d,
    // s and l, so "%ld" is one slot and not two. In "%1$@ of 100%%" only the first counts, because
    // neither sign of the "%%" is followed by such a letter. Being static, the pattern is compiled
    // once.
    static const std::regex slot(R"(%(\d+\$)?[@dsl]+)");
    std::vector<std::string> found;
    // A default-constructed iterator marks the end of the matches. Matches do not overlap, and a
    // text without slots, or an empty one, gives an empty list.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), slot); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

TEST(LocalizedTest, EveryKeyOfTheModuleHasKoreanAndEnglishTexts)
{
    const auto korean = LocalizationKit::Bundle::open(std::string(LOCALIZATION_BUNDLE_DIR) + "/ko.lproj");
    const auto english = LocalizationKit::Bundle::open(std::string(LOCALIZATION_BUNDLE_DIR) + "/en.lproj");
    // Both bundles are dereferenced below, so the test has to stop here when either is missing; an
    // EXPECT would carry on into an empty value.
    ASSERT_TRUE(korean && english);
    struct Key {
        const char* name;
        // Expected in both languages alike. Only the number is compared, so a translation may
        // reorder its slots as "%2$@ %1$@" and still count 2, while one dropped slot fails.
        std::size_t slotCount;
    };
    // The list is written by hand: a key left out of it is not checked, and a text that gains or
    // loses a slot needs its number here changed too.
    for (const Key& key : std::vector<Key>{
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
             {"common.required", 0}, {"common.recommended", 0}, {"DorvaleService.message", 2},
             {"DorvaleService.message-2", 0}, {"DorvaleService.message-3", 1}, {"DorvaleService.message-4", 0},
             {"DorvaleService.message-5", 0}, {"DorvaleService.message-6", 1}, {"DorvaleService.message-7", 3},
             {"DorvaleService.message-8", 2}, {"DorvaleService.message-9", 0}, {"DorvaleService.message-10", 0},
             {"DorvaleService.message-11", 0}, {"DorvaleService.message-12", 0}, {"DorvaleService.message-13", 0},
             {"BuyerOnboardingPlaybook.title", 0}, {"BuyerOnboardingPlaybook.title-2", 0},
             {"BuyerOnboardingPlaybook.title-3", 0}, {"BuyerOnboardingPlaybook.title-4", 0},
             {"BuyerOnboardingPlaybook.title-5", 0}, {"BuyerOnboardingPlaybook.title-6", 0},
             {"BuyerOnboardingPlaybook.title-7", 0}, {"BuyerOnboardingPlaybook.string", 1},
             {"BuyerOnboardingPlaybook.string-2", 1}, {"BuyerOnboardingPlaybook.string-3", 2},
             {"BuyerOnboardingPlaybook.string-4", 1}, {"SupportInquiryService.title", 1},
             {"SupportInquiryService.string", 2}, {"SupportInquiryService.return", 0},
             {"SupportInquiryService.return-2", 0},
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
             {"PreShipValidation.label-2", 0}, {"PreShipValidation.detail", 0}, {"PreShipValidation.string", 1}}) {
        SCOPED_TRACE(key.name);
        for (const auto* bundle : {&*korean, &*english}) {
            SCOPED_TRACE(bundle->path());
            const std::string text = bundle->localizedString(key.name);
            // A text equal to its own key counts as missing. The comparison is by content, since
            // one side is a std::string.
            EXPECT_NE(text, key.name) << "the key has a text";
            // A slot used twice counts twice: a text with "%1$@" in two places needs 2 here, even
            // though one argument fills both.
            EXPECT_EQ(slots(text).size(), key.slotCount) << text;
        }
    }
    // The install text has to appear whole inside the longer one of the same language, so a change
    // to common.installDone has to be carried into AppLifecycleService.message-4 as well.
    for (const auto* bundle : {&*korean, &*english}) {
        SCOPED_TRACE(bundle->path());
        EXPECT_NE(bundle->localizedString("AppLifecycleService.message-4")
                      .find(bundle->localizedString("common.installDone")),
                  std::string::npos)
            << "an update rewords the install text";
    }
}

}  // namespace
