#include "DorvaleViewRules/Refusal.h"

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DorvaleViewRules;
using Reason = PlatformKit::FileError::Refusal::Reason;

namespace {

/// The application bundle's texts in that language.
TextLookup bundleTexts(const std::string& language)
{
    const std::string folder = std::string(LOCALIZATION_BUNDLE_DIR) + "/" + language + ".lproj";
    const auto bundle = LocalizationKit::Bundle::open(folder);
    EXPECT_TRUE(bundle) << folder;
    return [bundle](const std::string& key) { return bundle ? bundle->localizedString(key) : key; };
}

}  // namespace

// Every way a folder is refused, told from the texts the application bundle holds: in
// English word for word what the core says (the command-line tool's wording), in Korean
// the same facts around the same paths, with the same command to change it.
TEST(RefusalTest, EachRefusalIsToldInEitherLanguageWithItsPathsAndRemedy)
{
    const TextLookup inKorean = bundleTexts("ko");
    const TextLookup inEnglish = bundleTexts("en");

    const std::string path = "/home/ann/Library/Application Support/Varn";
    const std::string culprit = "/home/ann/Library";
    struct Case {
        Reason reason;
        bool namesCulprit;
        const char* remedy;  ///< the command the text gives, if any
    };
    const Case cases[] = {
        {Reason::otherOwner, false, nullptr},
        {Reason::otherOwnerOthersWrite, false, nullptr},
        {Reason::othersWrite, false, "chmod o-w /home/ann/Library/Application Support/Varn"},
        {Reason::otherOwnerOnTheWay, true, nullptr},
        {Reason::otherOwnersLink, true, nullptr},
        {Reason::othersWriteOnTheWay, true, "chmod g-w /home/ann/Library; setfacl -x u:bob /home/ann/Library"},
        {Reason::replacedAsMade, true, nullptr},
        {Reason::uncheckable, true, "Permission denied"},
    };
    for (const Case& test : cases) {
        const PlatformKit::FileError::Refusal refusal{test.reason, path, test.namesCulprit ? culprit : "",
                                                      test.remedy != nullptr ? test.remedy : ""};
        const PlatformKit::FileError error(refusal);
        SCOPED_TRACE(error.what());
        EXPECT_EQ(error.kind(), PlatformKit::FileError::Kind::refused);
        ASSERT_NE(error.refusal(), nullptr);
        EXPECT_EQ(*error.refusal(), refusal);

        EXPECT_EQ(Refusal::text(refusal, inEnglish), error.what());

        const std::string said = Refusal::text(refusal, inKorean);
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_EQ(said.find("Refusing"), std::string::npos) << said;
        EXPECT_EQ(said.find('%'), std::string::npos) << "a slot left unfilled: " << said;
        EXPECT_NE(said.find("거부합니다"), std::string::npos) << said;
        if (test.namesCulprit) {
            EXPECT_NE(said.find(culprit + (test.reason == Reason::othersWriteOnTheWay ? "에" : "을(를)")),
                      std::string::npos)
                << said;
        }
        if (test.remedy != nullptr) {
            EXPECT_NE(said.find(test.remedy), std::string::npos) << said;
            EXPECT_NE(std::string(error.what()).find(std::string("(") + test.remedy + ")"), std::string::npos);
        }
    }
}

// Refused install folders as a product list tells them: in English the command-line
// tool's warning word for word, one folder after the other; in Korean the same facts
// around the same paths, with the same command.
TEST(RefusalTest, RefusedInstallFoldersAreToldAsTheListWarnsOfThem)
{
    const TextLookup inKorean = bundleTexts("ko");
    const TextLookup inEnglish = bundleTexts("en");

    const std::vector<PlatformKit::FileError::Refusal> refusals{
        {Reason::othersWrite, "/home/ann/Applications/Varn", "", "chmod o-w /home/ann/Applications/Varn"},
        {Reason::otherOwner, "/srv/apps", "", ""},
    };
    EXPECT_EQ(Refusal::installFoldersText({refusals.front()}, inEnglish),
              "Refusing /home/ann/Applications/Varn: others can write to it (chmod o-w /home/ann/Applications/Varn); "
              "nothing in it counts as installed");
    EXPECT_EQ(Refusal::installFoldersText(refusals, inEnglish),
              "Refusing /home/ann/Applications/Varn: others can write to it (chmod o-w /home/ann/Applications/Varn); "
              "nothing in it counts as installed | Refusing /srv/apps: another user owns it; nothing in it counts as "
              "installed");

    const std::string said = Refusal::installFoldersText(refusals, inKorean);
    EXPECT_EQ(said.find("Refusing"), std::string::npos) << said;
    EXPECT_EQ(said.find("nothing"), std::string::npos) << said;
    EXPECT_EQ(said.find('%'), std::string::npos) << "a slot left unfilled: " << said;
    EXPECT_NE(said.find("(chmod o-w /home/ann/Applications/Varn)"), std::string::npos) << said;
    EXPECT_NE(said.find(" | /srv/apps "), std::string::npos) << said;
    EXPECT_EQ(said.find(" | "), said.rfind(" | ")) << said;
}
