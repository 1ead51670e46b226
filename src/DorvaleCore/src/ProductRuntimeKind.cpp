/*
 * Decides what kind of product something is and tells the user how to start it. The kind comes
 * either from a declared runtime text, through classify(), or from the contents of an install
 * folder, through classifyInstallDirectory(); both test in a fixed order and the first match wins.
 * nextSteps() turns a kind and an install path into lines of guidance, looking into the folder
 * again for extensions and command-line tools. Nothing is kept between calls, so each answer
 * reflects the disk at that moment.
 */
#include "DorvaleCore/ProductRuntimeKind.h"

#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/SymbolicLink.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/TreeWalk.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace DorvaleCore;

namespace {

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> entries(const std::string& folder)
{
    // A folder that cannot be listed reads as an empty one, so callers need no error path.
    return PlatformKit::directoryEntries(folder).value_or(std::vector<std::string>{});
}

std::string child(const std::string& folder, std::string_view name)
{
    return PlatformKit::appendingPathComponent(folder, name);
}

// An extension as the platform reads it: after the last "." of a name not starting there.
std::string pathExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz", while ".vsix" and "README" give an empty text.
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// Accepts a SKILL.md at the top, a skills folder with at least one entry, or, where one of those
// names is present but did not settle it, a SKILL.md one level down.
bool hasSkillFile(const std::string& folder)
{
    const std::vector<std::string> top = entries(folder);
    const bool named = std::find(top.begin(), top.end(), "SKILL.md") != top.end();
    // A folder with neither name at its top is turned away here, before its children are looked at
    // one by one.
    if (!named && !PlatformKit::pathExists(child(folder, "skills"))) {
        return false;
    }
    // One entry under skills is enough, whatever its name; its contents are not examined.
    if (PlatformKit::pathExists(child(folder, "SKILL.md")) || !entries(child(folder, "skills")).empty()) {
        return true;
    }
    // Reached, for instance, when skills exists but lists nothing. Each direct child is then tried
    // as a skill folder of its own.
    for (const std::string& name : entries(folder)) {
        if (PlatformKit::pathExists(child(child(folder, name), "SKILL.md"))) {
            return true;
        }
    }
    return false;
}

// Bounded so that a large installed tree costs no more than this many entries. A folder
// that cannot be listed is passed over; the skill file may lie behind it.
bool hasSkillFileWithinWalk(const std::string& folder)
{
    constexpr int limit = 80;
    int seen = 0;
    bool found = false;
    PlatformKit::walkTree(folder, [&](const std::string& path, bool) {
        // Tested before counting, so 80 entries are examined and the walk ends on meeting the
        // 81st. A SKILL.md found as the 80th still counts.
        if (seen == limit) {
            return PlatformKit::WalkStep::stop;
        }
        ++seen;
        // Overwritten at each entry, which is sound because the walk stops at the first match and
        // a true value is never replaced.
        found = PlatformKit::lastPathComponent(path) == "SKILL.md";
        return found ? PlatformKit::WalkStep::stop : PlatformKit::WalkStep::descend;
    });
    return found;
}

// Returns nullopt when package.json is unreadable, invalid or not an object, so that
// classifyInstallDirectory() goes on to its next test. A readable manifest always settles the
// kind.
std::optional<ProductRuntimeKind> classifyManifest(const std::string& folder)
{
    const auto bytes = PlatformKit::readFile(child(folder, "package.json"));
    if (!bytes) {
        return std::nullopt;
    }
    const auto manifest = PlatformKit::parseJsonIfValid(*bytes);
    if (!manifest || !manifest->is_object()) {
        return std::nullopt;
    }
    const auto engines = manifest->find("engines");
    if ((engines != manifest->end() && engines->is_object()) || manifest->contains("contributes")) {
        return ProductRuntimeKind::vscodeExtension;
    }
    return ProductRuntimeKind::cli;
}

std::string localized(const std::string& key, const std::vector<std::string>& values = {})
{
    // Texts without values go through string() and not through format(), so callers can leave the
    // second argument out.
    return values.empty() ? LocalizationKit::CLILocalization::string(key)
                          : LocalizationKit::CLILocalization::format(key, values);
}

// Builds an indented line meant for pasting into a shell. Only the path is quoted; tail is added
// as it stands, so it must be fixed text and never a file name.
std::string commandLine(const std::string& installPath, std::string_view tail)
{
    return "  cd " + PlatformKit::shellQuoted(installPath) + std::string(tail);
}

// Regular files (links followed) with an execute bit for us, by name in plain order.
std::vector<std::string> executables(const std::string& folder, bool (*keep)(const std::string&))
{
    // A missing folder gives an empty list, which cliNextSteps() uses to move on to its next
    // place.
    std::vector<std::string> found;
    for (const std::string& name : entries(folder)) {
        const std::string path = child(folder, name);
        if (keep(name) && PlatformKit::pathExists(path) && !PlatformKit::isDirectory(path) &&
            PlatformKit::isExecutableFile(path)) {
            found.push_back(name);
        }
    }
    // Directory order is not fixed, and callers show the first names, so sorting keeps the
    // guidance the same from call to call.
    std::sort(found.begin(), found.end());
    return found;
}

bool anyName(const std::string&)
{
    return true;
}

// Filter for the top of an install folder, where documents, settings and helper scripts may carry
// an execute bit as well. "mytool" is kept; "setup.sh" and ".hidden" are not.
bool toolName(const std::string& name)
{
    return !name.starts_with('.') && !name.ends_with(".md") && !name.ends_with(".toml") && !name.ends_with(".sh") &&
           !name.ends_with(".json");
}

}  // namespace

// These texts are the ones productRuntimeKindFromRawValue() accepts, so changing one also changes
// what can be read back.
std::string_view DorvaleCore::rawValue(ProductRuntimeKind kind)
{
    switch (kind) {
    case ProductRuntimeKind::nativeApp:
        return "nativeApp";
    case ProductRuntimeKind::agentSkill:
        return "agentSkill";
    case ProductRuntimeKind::vscodeExtension:
        return "vscodeExtension";
    case ProductRuntimeKind::cli:
        return "cli";
    case ProductRuntimeKind::webApp:
        return "webApp";
    case ProductRuntimeKind::other:
        return "other";
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new kind is left out.
    return "other";
}

// Searches by way of rawValue(), so there is no second table to keep in step. The match is exact,
// so "CLI" gives nullopt, and a new kind must also be in allProductRuntimeKinds to be found.
std::optional<ProductRuntimeKind> DorvaleCore::productRuntimeKindFromRawValue(std::string_view raw)
{
    for (const ProductRuntimeKind kind : allProductRuntimeKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

// Lowercases the text and tests it from the most specific words to the least. The order matters:
// "vscode-skill" is an extension because the skill test steps aside for vscode, while
// "agent-skill-vscode" is a skill.
ProductRuntimeKind ProductRuntime::classify(const std::optional<std::string>& runtime)
{
    const std::string r = PlatformKit::asciiLowercased(runtime.value_or(""));
    // No declaration at all means a native app. These are whole-word matches, so "native-x" passes
    // on to the tests below and ends as other.
    if (r.empty() || r == "native" || r == "na") {
        return ProductRuntimeKind::nativeApp;
    }
    if (contains(r, "agent-skill") || (contains(r, "skill") && !contains(r, "vscode"))) {
        return ProductRuntimeKind::agentSkill;
    }
    if (contains(r, "vscode")) {
        return ProductRuntimeKind::vscodeExtension;
    }
    // Tested ahead of the language words, so "web-typescript" is a web app and not a command-line
    // tool.
    if (contains(r, "web-app") || r.starts_with("web")) {
        return ProductRuntimeKind::webApp;
    }
    for (const std::string_view word : {"cli", "rust", "python", "typescript"}) {
        if (contains(r, word)) {
            return ProductRuntimeKind::cli;
        }
    }
    return ProductRuntimeKind::other;
}

// The tests run from skill files through project files to packaged results, and the first match
// wins: a folder with both SKILL.md and package.json is a skill. When none fits the result is
// other, which openInstalledWithGuidance() takes as no finding.
ProductRuntimeKind ProductRuntime::classifyInstallDirectory(const std::string& folder)
{
    // The cheap look at the top levels comes first; the bounded walk is made only when that finds
    // nothing.
    if (hasSkillFile(folder) || hasSkillFileWithinWalk(folder)) {
        return ProductRuntimeKind::agentSkill;
    }
    if (const auto manifest = classifyManifest(folder)) {
        return *manifest;
    }
    if (PlatformKit::pathExists(child(folder, "artisan"))) {
        return ProductRuntimeKind::webApp;
    }
    if (PlatformKit::pathExists(child(folder, "pyproject.toml")) || PlatformKit::pathExists(child(folder, "Cargo.toml"))) {
        return ProductRuntimeKind::cli;
    }
    const std::vector<std::string> top = entries(folder);
    // The app test is case-sensitive and the vsix test below is not: "Tool.VSIX" counts,
    // "Tool.APP" does not.
    if (std::any_of(top.begin(), top.end(), [](const std::string& name) { return pathExtension(name) == "app"; })) {
        return ProductRuntimeKind::nativeApp;
    }
    if (std::any_of(top.begin(), top.end(), [](const std::string& name) {
            return PlatformKit::asciiLowercased(pathExtension(name)) == "vsix";
        })) {
        return ProductRuntimeKind::vscodeExtension;
    }
    return ProductRuntimeKind::other;
}

// Product names that read the same in each language are literals; the others come from the
// localization table.
std::string ProductRuntime::labelKO(ProductRuntimeKind kind)
{
    switch (kind) {
    case ProductRuntimeKind::nativeApp:
        return localized("section.apps");
    case ProductRuntimeKind::agentSkill:
        return localized("DorvaleHubSoftwarePane.title");
    case ProductRuntimeKind::vscodeExtension:
        return "VS Code";
    case ProductRuntimeKind::cli:
        return "CLI";
    case ProductRuntimeKind::webApp:
        return localized("DorvaleHubSoftwarePane.title-2");
    case ProductRuntimeKind::other:
        return localized("ProductRuntimeKind.return-3");
    }
    return "";
}

bool ProductRuntime::consumerShelfEligible(ProductRuntimeKind kind)
{
    return kind == ProductRuntimeKind::nativeApp;
}

// Returns the lines in the order they are to be read. Only the extension and command-line kinds
// look into the folder; the others depend on the kind and the path alone.
std::vector<std::string> ProductRuntime::nextSteps(ProductRuntimeKind kind, const std::string& installPath)
{
    const std::vector<std::string> path{installPath};
    switch (kind) {
    case ProductRuntimeKind::nativeApp:
        return {localized("ProductRuntimeKind.string-14", path)};
    case ProductRuntimeKind::agentSkill:
        return {localized("ProductRuntimeKind.string-15", path),
                "SKILL.md 를 확인한 뒤 Claude Code / Codex skills 경로에 이 폴더(또는 skills/ 하위)를 연결하세요.",
                "예: 폴더를 에이전트 skills 디렉터리에 복사·심링크 후 세션을 다시 엽니다."};
    case ProductRuntimeKind::vscodeExtension:
        return vscodeNextSteps(installPath);
    case ProductRuntimeKind::cli:
        return cliNextSteps(installPath);
    case ProductRuntimeKind::webApp:
        return {localized("ProductRuntimeKind.string-16", path),
                "로컬 서버 기동이 필요합니다 (composer/npm · .env · artisan serve 등).",
                "README 의 개발 기동 절차를 따르세요 — Varn install 만으로 사이트가 뜨지 않습니다."};
    case ProductRuntimeKind::other:
        return {localized("ProductRuntimeKind.string-17", path), "README 를 확인하세요."};
    }
    return {};
}

// Picks the shortest road the folder allows: install a ready .vsix, package an existing
// dist/extension.js, or build from source first. Each later case adds a step that the earlier one
// could leave out.
std::vector<std::string> ProductRuntime::vscodeNextSteps(const std::string& installPath)
{
    std::vector<std::string> packages;
    for (const std::string& name : entries(installPath)) {
        if (PlatformKit::asciiLowercased(pathExtension(name)) == "vsix") {
            packages.push_back(name);
        }
    }
    // Only the first package is named in the guidance, so sorting makes that choice independent of
    // directory order.
    std::sort(packages.begin(), packages.end());
    const bool built = PlatformKit::pathExists(child(installPath, "dist/extension.js"));
    if (!packages.empty()) {
        const std::vector<std::string> slots{installPath, packages.front()};
        // The command's two halves quoted apart join into one shell word ('a'/'b'), so
        // no file name can run anything when the line is pasted.
        const std::vector<std::string> quotedSlots{PlatformKit::shellQuoted(installPath),
                                                   PlatformKit::shellQuoted(packages.front())};
        // The plain slots fill sentences for reading, and the quoted ones fill the second line,
        // which is pasted into a shell. Swapping them would undo the quoting.
        return {localized("ProductRuntimeKind.string", slots), localized("ProductRuntimeKind.string-2", quotedSlots),
                localized("ProductRuntimeKind.string-3", slots),
                localized(built ? "ProductRuntimeKind.message" : "ProductRuntimeKind.label")};
    }
    if (built) {
        return {localized("ProductRuntimeKind.string-4", {installPath}),
                commandLine(installPath,
                            " && npx @vscode/vsce package --no-dependencies --allow-missing-repository --skip-license"),
                "  code --install-extension ./*.vsix"};
    }
    return {localized("ProductRuntimeKind.string-5", {installPath}),
            "이 번들은 소스포일 수 있습니다. dist/ 또는 .vsix 가 없으면:",
            commandLine(installPath, " && npm install && npm run build && npx @vscode/vsce package --no-dependencies"),
            "  code --install-extension ./*.vsix"};
}

// Tries the bin folder, then executables at the top, then a Cargo project, and ends with general
// advice when none of these is there.
std::vector<std::string> ProductRuntime::cliNextSteps(const std::string& installPath)
{
    std::vector<std::string> candidates = executables(child(installPath, "bin"), anyName);
    if (candidates.empty()) {
        // In bin any executable is taken as a tool; at the top of the folder the names are
        // filtered through toolName().
        candidates = executables(installPath, toolName);
    }
    if (!candidates.empty()) {
        std::string named;
        // Names at most four tools to keep the line short: a, b, c, d and e give "a, b, c, d". The
        // last line below uses the first of them.
        for (std::size_t i = 0; i < candidates.size() && i < 4; ++i) {
            named += (i == 0 ? "" : ", ") + candidates[i];
        }
        return {localized("ProductRuntimeKind.string-6", {installPath, named}),
                localized("ProductRuntimeKind.string-7", {installPath}),
                localized("ProductRuntimeKind.string-9", {PlatformKit::shellQuoted(candidates.front())})};
    }
    if (PlatformKit::pathExists(child(installPath, "Cargo.toml"))) {
        return {localized("ProductRuntimeKind.string-12", {installPath}),
                commandLine(installPath, " && cargo build --release"),
                "  install -m 755 target/release/* ~/.local/bin/  # 바이너리명 확인"};
    }
    return {localized("ProductRuntimeKind.string-10", {installPath}), localized("ProductRuntimeKind.string-13")};
}
