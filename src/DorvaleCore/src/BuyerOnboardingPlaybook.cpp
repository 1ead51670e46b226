/*
 * Holds the buyer's onboarding guide as an ordered list of steps and offers it as structured data,
 * JSON or plain text. The list is built once on first use, and the text form is rendered from that
 * same list, so both show the same content. Paths and hosts come from the shared constants and are
 * inserted while the list is built. The order of the steps is the order in which a buyer follows
 * them.
 */
#include "DorvaleCore/BuyerOnboardingPlaybook.h"

#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/VarnEndpoint.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;
using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;

namespace {

// Each entry lists id, title, summary, actions and doneWhen in that order, and fromJson fills a
// Step by the same positions, so a reordered field must be changed in both. Titles and a few
// actions come from the localization table; the remaining text is fixed here.
std::vector<BuyerOnboardingPlaybook::Step> makeSteps()
{
    const std::string installFolder(DorvalePaths::buyerInstallTildePath);
    // Made a std::string so that it can be joined with the literal in the first step's summary.
    // Taking the host from VarnEndpoint keeps the guide in line with the endpoint in use.
    const std::string storeHost(VarnEndpoint::productionHost());
    // Signing in comes first because, as its summary says, listing and installing work only
    // afterwards. Ids such as "no-bundle" are plain keys and are not shown in the text form.
    return {
        {"account",
         string("BuyerOnboardingPlaybook.title"),
         storeHost + " Vessra 카드(Varn API)로 세션을 잡는다. 목록·설치는 로그인 후에만 된다.",
         {"Dorvale 앱 열기: open -a \"Dorvale\" 또는 dorvale open", "계정 탭에서 Vessra 카드 로그인, 또는 CLI:",
          "  dorvale account sign-in --card <vault-credential-id>", "확인: dorvale account   /   dorvale doctor"},
         "doctor 가 account-session · signed-in 을 보여 준다."},
        {"browse",
         string("BuyerOnboardingPlaybook.title-2"),
         "기본 list = 판매 가능한 Tarko 앱만. 스킬/vscode/cli/web 은 list --dev.",
         {"판매 선반: dorvale software list", "개발·비판매: dorvale software list --dev",
          "계정이 가진 모든 상품(번들 유무와 상관없이): dorvale software list --all",
          "JSON: dorvale software list --json · listable --json", "상세·런타임: dorvale software show <productId>",
          "예: 375 Vidrel · 161 Ordwin"},
         "받을 productId 가 list 에 있고 show 로 runtime=native 를 확인했다."},
        {"install",
         string("BuyerOnboardingPlaybook.title-3"),
         "정본: dorvale software install / open. monorepo ship 아님.",
         {"설치: dorvale software install 375", format("BuyerOnboardingPlaybook.string", {installFolder}),
          "실행: dorvale software open 375  → 앱 창 + next 안내", "업데이트: dorvale software update 375",
          "제거: dorvale software uninstall 375"},
         "macOS 앱 창이 열린다."},
        {"runtimes",
         string("BuyerOnboardingPlaybook.title-4"),
         "아직 판매 선반 밖. list --dev 후 install/open. 카탈로그 재분류·관리 앱 필요.",
         {"dorvale software list --dev", "스킬/확장/CLI/웹은 개발 경로만 (판매 준비 전)",
          format("BuyerOnboardingPlaybook.string-2", {installFolder})},
         "비판매 런타임은 --dev 로만 보이면 된다."},
        {"purchase",
         string("BuyerOnboardingPlaybook.title-5"),
         "구매는 스토어 웹 상점에서 한다. Dorvale 는 산 상품을 받아 설치한다.",
         {format("BuyerOnboardingPlaybook.string-3",
                 {std::string(VarnEndpoint::production()), std::string(VarnEndpoint::softwareStoreHost())}),
          "같은 계정으로 로그인해 상품을 고른다.", "웹 상점에서 결제를 마친다.",
          "dorvale software list 로 산 상품이 목록에 나오는지 본다."},
         "산 상품이 list 에 나오고 install 이 된다."},
        {"no-bundle",
         string("BuyerOnboardingPlaybook.title-6"),
         "소비자 list 에 없으면 zip 없음·개발 상품·패스일 수 있다.",
         {"설치 가능한 모든 상품: dorvale software list --dev · 계정이 가진 모든 상품: dorvale software list --all",
          "패스·구독은 내려받는 상품이 아니다. 상태는 웹 상점에서 본다.",
          "문의·재게시 전 show <id> 로 이름·런타임 기록",
          "개발자 본인 함대만: dorvale fleet install <app-id> (구매자 경로 아님)"},
         "내려받을 수 있는 상품을 골랐거나, 다른 방법으로 받는 길을 이해했다."},
        {"daily",
         string("BuyerOnboardingPlaybook.title-7"),
         "상태 점검과 업데이트.",
         {"dorvale doctor", "dorvale software list", "dorvale software update --all"},
         "doctor ok · 쓰는 상품이 installed."},
    };
}

}  // namespace

// Writes the same five keys that fromJson requires, so a step written here can be read back.
PlatformKit::JsonValue BuyerOnboardingPlaybook::Step::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["id"] = id;
    json["title"] = title;
    json["summary"] = summary;
    json["actions"] = actions;
    json["doneWhen"] = doneWhen;
    return json;
}

BuyerOnboardingPlaybook::Step BuyerOnboardingPlaybook::Step::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // All five keys must be present. Braced initialization evaluates from left to right, so with
    // several bad keys the first in this order is the one reported.
    return Step{decoder.requiredString("id"), decoder.requiredString("title"), decoder.requiredString("summary"),
                decoder.requiredStringArray("actions"), decoder.requiredString("doneWhen")};
}

const std::vector<BuyerOnboardingPlaybook::Step>& BuyerOnboardingPlaybook::steps()
{
    // Initialized at the first call, and safely so if several threads arrive together. Localized
    // text is looked up at that moment, so a later change of language does not alter the steps.
    // Callers share this one list by reference.
    static const std::vector<Step> built = makeSteps();
    return built;
}

// Renders each step as a heading, summary, numbered actions and completion line, with blank lines
// between these blocks. Lines are collected first and joined afterwards.
std::string BuyerOnboardingPlaybook::plainText()
{
    std::vector<std::string> lines = {"Dorvale — 구매자 온보딩 (따라하기)", "정본: BuyerOnboardingPlaybook · dorvale guide", ""};
    for (const Step& step : steps()) {
        lines.push_back("## " + step.title);
        lines.push_back(step.summary);
        lines.emplace_back();
        for (std::size_t index = 0; index < step.actions.size(); ++index) {
            // Numbering starts again at 1 in each step and counts every action, even an indented
            // command: the third action of the first step becomes "  3.   dorvale account sign-in"
            // and so on.
            lines.push_back("  " + std::to_string(index + 1) + ". " + step.actions[index]);
        }
        lines.emplace_back();
        lines.push_back(format("BuyerOnboardingPlaybook.string-4", {step.doneWhen}));
        lines.emplace_back();
    }
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Newlines go between lines, not after the last. Since the last collected line is empty,
        // the text still ends with exactly one newline.
        if (index > 0) {
            text += '\n';
        }
        text += lines[index];
    }
    return text;
}
