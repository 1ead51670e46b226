#include "DorvaleViewRules/Refusal.h"

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <string>

using namespace DorvaleViewRules;
using Reason = PlatformKit::FileError::Refusal::Reason;

// Every way a folder is refused, told from the texts the application bundle holds: in
// English word for word what the core says (the command-line tool's wording), in Korean
// the same facts around the same paths, with the same command to change it.
TEST(RefusalTest, EachRefusalIsToldInEitherLanguageWithItsPathsAndRemedy)
{
    const std::string folder = LOCALIZATION_BUNDLE_DIR;
    const auto korean = LocalizationKit::Bundle::open(folder + "/ko.lproj");
    const auto english = LocalizationKit::Bundle::open(folder + "/en.lproj");
    ASSERT_TRUE(korean && english) << folder;
    const TextLookup inKorean = [&](const std::string& key) { return korean->localizedString(key); };
    const TextLookup inEnglish = [&](const std::string& key) { return english->localizedString(key); };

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
