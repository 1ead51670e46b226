/*
 * Checks the texts of localization keys by looking each one up in two language tables and counting
 * the format slots a regular expression finds.
 */
#include "LocalizedKeys.h"

#include "LocalizationKit/Bundle.h"

#include <gtest/gtest.h>

#include <regex>

std::vector<std::string> TestSupport::formatSlots(const std::string& text)
{
    // "%ld" is one slot because the letters repeat, and "100% sure" has none because a space
    // follows the sign.
    static const std::regex slot(R"(%(\d+\$)?[@dsl]+)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), slot); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

void TestSupport::expectKoreanAndEnglishTexts(const std::string& bundleFolder, const std::vector<LocalizedKey>& keys)
{
    const auto korean = LocalizationKit::Bundle::open(bundleFolder + "/ko.lproj");
    const auto english = LocalizationKit::Bundle::open(bundleFolder + "/en.lproj");
    // Returns here on failure, so the loop never dereferences an absent bundle.
    ASSERT_TRUE(korean && english) << bundleFolder;
    for (const LocalizedKey& key : keys) {
        SCOPED_TRACE(key.name);
        for (const auto* bundle : {&*korean, &*english}) {
            SCOPED_TRACE(bundle->path());
            const std::string text = bundle->localizedString(key.name);
            EXPECT_NE(text, key.name) << "the key has a text";
            EXPECT_EQ(formatSlots(text).size(), key.slotCount) << text;
        }
    }
}
