/*
 * Checks the buyer onboarding steps in three forms: the list that steps() returns, the text that
 * plainText() builds from it, and the JSON of a single step. The expected titles and some of the
 * lines are looked up through the localization functions, while others are compared word for word.
 * A change to that wording or to the order of the steps therefore has to be made here too.
 */
#include "DorvaleCore/BuyerOnboardingPlaybook.h"

#include "DorvaleCore/VarnEndpoint.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/JsonDecodeError.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace DorvaleCore::BuyerOnboardingPlaybook;
using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;

// Keeps empty lines, including the one after a final line feed: a text of "a" and a line feed
// gives "a" and "". The layout test relies on that to see how the text ends.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // On the last line end is npos, and the huge count that results is cut by substr to the
        // rest of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

TEST(BuyerOnboardingPlaybookTest, SevenStepsInOrderWithTheirTexts)
{
    const std::vector<Step>& all = steps();
    struct Expected {
        const char* id;
        const char* titleKey;
        std::size_t actionCount;
    };
    const std::vector<Expected> expected = {
        {"account", "BuyerOnboardingPlaybook.title", 4},    {"browse", "BuyerOnboardingPlaybook.title-2", 6},
        {"install", "BuyerOnboardingPlaybook.title-3", 5},  {"runtimes", "BuyerOnboardingPlaybook.title-4", 3},
        {"purchase", "BuyerOnboardingPlaybook.title-5", 4}, {"no-bundle", "BuyerOnboardingPlaybook.title-6", 4},
        {"daily", "BuyerOnboardingPlaybook.title-7", 3},
    };
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t index = 0; index < all.size(); ++index) {
        SCOPED_TRACE(expected[index].id);
        EXPECT_EQ(all[index].id, expected[index].id);
        EXPECT_EQ(all[index].title, string(expected[index].titleKey));
        EXPECT_EQ(all[index].actions.size(), expected[index].actionCount);
        EXPECT_FALSE(all[index].summary.empty());
        EXPECT_FALSE(all[index].doneWhen.empty());
    }
    // The same address on a second call means the list is shared, not rebuilt.
    EXPECT_EQ(&steps(), &all) << "built once";

    const Step& account = all[0];
    // The host is taken from VarnEndpoint, so this expectation follows a changed endpoint without
    // an edit here.
    EXPECT_EQ(account.summary, std::string(DorvaleCore::VarnEndpoint::productionHost())
                                   + " Vessra 카드(Varn API)로 세션을 잡는다. 목록·설치는 로그인 후에만 된다.");
    EXPECT_EQ(account.actions, (std::vector<std::string>{
                                   "Dorvale 앱 열기: open -a \"Dorvale\" 또는 dorvale open",
                                   "계정 탭에서 Vessra 카드 로그인, 또는 CLI:",
                                   "  dorvale account sign-in --card <vault-credential-id>",
                                   "확인: dorvale account   /   dorvale doctor"}));
    EXPECT_EQ(account.doneWhen, "doctor 가 account-session · signed-in 을 보여 준다.");
    EXPECT_EQ(all[1].actions.back(), "예: 375 Vidrel · 161 Ordwin");
    EXPECT_EQ(all[2].actions[1], format("BuyerOnboardingPlaybook.string", {"~/Applications/Varn"}));
    EXPECT_EQ(all[2].actions[2], "실행: dorvale software open 375  → 앱 창 + next 안내");
    EXPECT_EQ(all[3].actions[2], format("BuyerOnboardingPlaybook.string-2", {"~/Applications/Varn"}));
    EXPECT_EQ(all[4].actions[0],
              format("BuyerOnboardingPlaybook.string-3", {std::string(DorvaleCore::VarnEndpoint::production()),
                                                          std::string(DorvaleCore::VarnEndpoint::softwareStoreHost())}));
    EXPECT_EQ(all[5].summary, "소비자 list 에 없으면 zip 없음·개발 상품·패스일 수 있다.");
    EXPECT_EQ(all[5].actions[3], "개발자 본인 함대만: dorvale fleet install <app-id> (구매자 경로 아님)");
    EXPECT_EQ(all[6].summary, "상태 점검과 업데이트.");
    EXPECT_EQ(all[6].doneWhen, "doctor ok · 쓰는 상품이 installed.");
}

TEST(BuyerOnboardingPlaybookTest, PlainTextLayout)
{
    const std::string text = plainText();
    ASSERT_TRUE(text.ends_with("\n"));
    EXPECT_FALSE(text.ends_with("\n\n")) << "exactly one final line feed";

    // Three header lines, the third one blank. Each step then gives a heading, summary, blank,
    // numbered actions, blank, done-when line and blank.
    std::vector<std::string> expected = {"Dorvale — 구매자 온보딩 (따라하기)", "정본: BuyerOnboardingPlaybook · dorvale guide", ""};
    for (const Step& step : steps()) {
        expected.push_back("## " + step.title);
        expected.push_back(step.summary);
        expected.emplace_back();
        for (std::size_t index = 0; index < step.actions.size(); ++index) {
            expected.push_back("  " + std::to_string(index + 1) + ". " + step.actions[index]);
        }
        expected.emplace_back();
        expected.push_back(format("BuyerOnboardingPlaybook.string-4", {step.doneWhen}));
        // After the last step this blank entry stands for the empty piece linesOf finds behind the
        // final line feed, so it agrees with the single line feed required above.
        expected.emplace_back();
    }
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_NE(text.find("\n  1. Dorvale 앱 열기"), std::string::npos);
    // The action brings two blanks of its own, which add to the one after the number: three in
    // all.
    EXPECT_NE(text.find("\n  3.   dorvale account sign-in --card"), std::string::npos) << "leading blanks kept";
}

TEST(BuyerOnboardingPlaybookTest, StepJsonRoundTripAndRequiredKeys)
{
    for (const Step& step : steps()) {
        SCOPED_TRACE(step.id);
        EXPECT_EQ(Step::fromJson(nlohmann::json::parse(step.toJson().dump())), step);
    }
    // A plain nlohmann::json sorts its keys and would start with actions, so id in front shows
    // that toJson keeps the order of insertion.
    EXPECT_EQ(steps()[0].toJson().begin().key(), "id");
    // doneWhen is missing here; in the next check the keys are complete but an action is a number,
    // which is not converted to text.
    EXPECT_THROW((void)Step::fromJson(nlohmann::json::parse(R"({"id":"a","title":"t","summary":"s","actions":[]})")),
                 PlatformKit::JsonDecodeError);
    EXPECT_THROW((void)Step::fromJson(nlohmann::json::parse(R"({"id":"a","title":"t","summary":"s","actions":[1],"doneWhen":"d"})")),
                 PlatformKit::JsonDecodeError);
}

}  // namespace
