/*
 * Holds the command line's help texts and prints the full usage. The texts are fixed tables of
 * lines, handed out by reference so that callers can loop over them without copying. Printing
 * writes the general table first, then asks the developer gate whether to add the developer table
 * or a single localized closing line.
 */
#include "DorvaleCLI/Usage.h"

#include "DorvaleCLI/EntryLocalization.h"
#include "DorvaleCLI/Output.h"

#include "DorvaleCore/DorvaleDeveloperGate.h"

#include "PlatformKit/Environment.h"

using namespace DorvaleCLI;

const std::vector<std::string_view>& Usage::helpBanner()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the process ends, so
    // the returned reference stays valid. The views point at string literals; a view of a
    // temporary string would dangle here.
    static const std::vector<std::string_view> lines = {
        "dorvale — Dorvale", "", "Examples:", "  dorvale status --json", "  dorvale software list --all",
    };
    return lines;
}

const std::vector<std::string_view>& Usage::usageText()
{
    static const std::vector<std::string_view> lines = {
        "dorvale — Dorvale (구매자)",
        "",
        "Software (사이트 · AS/Varn · api/library):",
        "  account [--json]",
        "  account sign-in --card <vault-credential-id>",
        "    (서버 주소는 제품 상수다. 개발 전환은 환경변수 VARN_BASE_URL)",
        "  account sign-out",
        "  software list [--json] [--all] [--dev]",
        "  software listable [--json] [--dev]",
        "  software show <productId> [--json]",
        "  software install <productId>",
        "  software update <productId>|--all [--dry-run]",
        "  software outdated [--json]",
        "  software uninstall <productId>",
        "  software open <productId>",
        "",
        "구매자 온보딩:",
        "  guide [--json]",
        "",
        "고객 문의:",
        "  support submit --slug S --text T [--consult]",
        "  support submit --product-id N --name N --text T [--consult]",
        "",
        "공통:",
        "  status|doctor [--json]",
        "  open | open sign-in",
        "  capabilities | version | help",
        "",
        "예시:",
        "  dorvale software list --json",
        "  dorvale status --json",
    };
    return lines;
}

const std::vector<std::string_view>& Usage::developerSection()
{
    // The leading empty line separates this section from the general usage, whose last line is an
    // example.
    static const std::vector<std::string_view> lines = {
        "",
        "개발자 (VARN_DEV=1):",
        "  fleet list [--json]",
        "  fleet install|update|uninstall|open|reveal <id>",
        "  fleet update --stale-only [--dry-run] [--json]",
        "  validate [--json]",
        "  validate install-deps",
    };
    return lines;
}

bool Usage::developerToolsEnabled()
{
    // The environment is read on every call, so the answer is not cached between calls.
    return DorvaleCore::DorvaleDeveloperGate::isEnabled(PlatformKit::currentEnvironment());
}

void Usage::printUsage()
{
    for (const std::string_view line : usageText()) {
        Output::printLine(line);
    }
    // Exactly one ending is printed: the developer lines, or the localized text looked up under
    // "main.print".
    if (developerToolsEnabled()) {
        for (const std::string_view line : developerSection()) {
            Output::printLine(line);
        }
    } else {
        Output::printLine(EntryLocalization::text("main.print"));
    }
}
