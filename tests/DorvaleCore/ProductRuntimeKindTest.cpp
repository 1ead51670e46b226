/*
 * Checks how a product gets its runtime kind and what follows from that kind. The kind comes
 * either from the store's runtime text or from the contents of an installed folder, each through
 * an ordered set of rules where the first match decides. It then selects the label, the place on
 * the consumer shelf and the next steps shown to the user. The folder tests build small trees in a
 * temporary home, and expected texts are fetched from the same localisation tables as the real
 * ones.
 */
#include "DorvaleCore/ProductRuntimeKind.h"

#include "DorvaleCore/CatalogShelfPolicyReader.h"
#include "DorvaleCore/SoftwareProductRow.h"

#include "TempHome.h"
#include "UnlistableFolders.h"

#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace DorvaleCore;
using ProductRuntimeKind::agentSkill;
using ProductRuntimeKind::cli;
using ProductRuntimeKind::nativeApp;
using ProductRuntimeKind::other;
using ProductRuntimeKind::vscodeExtension;
using ProductRuntimeKind::webApp;
using TestSupport::writeTestFile;

namespace {

// Uses the plain lookup when there are no values and the formatting one otherwise, so expectations
// need a single helper for both.
std::string text(const std::string& key, const std::vector<std::string>& values = {})
{
    return values.empty() ? LocalizationKit::CLILocalization::string(key)
                          : LocalizationKit::CLILocalization::format(key, values);
}

}  // namespace

TEST(ProductRuntimeKindTest, ClassifiesTheStoreRuntimeByTheFirstRuleThatHolds)
{
    struct Case {
        std::optional<std::string> runtime;
        ProductRuntimeKind kind;
    };
    // Case is ignored but spaces are not trimmed, so NA is native and a leading space makes other.
    // The order shows where two words compete: agent-skill wins over vscode, while vscode wins
    // over a bare skill. A web product starts with web or holds web-app, which is why webcli is a
    // web app, static-web is not, and rust-web falls through to cli. The word native has to be the
    // whole text.
    const Case cases[] = {
        {std::nullopt, nativeApp},      {"", nativeApp},           {"Native", nativeApp},
        {"NA", nativeApp},              {" native", other},        {"claude-skill", agentSkill},
        {"vscode-skill-pack", vscodeExtension}, {"Agent-Skill for vscode", agentSkill},
        {"website", webApp},            {"static-web-app", webApp}, {"static-web", other},
        {"webcli", webApp},             {"rust-web", cli},         {"Python", cli},
        {"node", other},                {"native-mac", other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime.value_or("(absent)"));
        EXPECT_EQ(ProductRuntime::classify(c.runtime), c.kind);
    }
    for (const ProductRuntimeKind kind : allProductRuntimeKinds) {
        // Each kind must survive the trip through its raw text, so a new kind has to be added to
        // both directions.
        EXPECT_EQ(productRuntimeKindFromRawValue(rawValue(kind)), kind);
        EXPECT_EQ(ProductRuntime::consumerShelfEligible(kind), kind == nativeApp);
    }
    // Unlike the store text, raw values are matched with regard to case, and an unknown one gives
    // no kind.
    EXPECT_EQ(productRuntimeKindFromRawValue("NativeApp"), std::nullopt);
}

TEST(ProductRuntimeKindTest, ClassifiesAnInstalledFolderByWhatItHolds)
{
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;  // relative path, contents
        std::vector<std::string> folders;
        ProductRuntimeKind kind;
    };
    // Several rows pin down one condition each. An empty skills folder is not enough, but one file
    // in it is. In package.json an object under engines or the mere key contributes means an
    // extension, even when contributes is null; engines as a string does not. A manifest that is
    // an array is skipped, so artisan decides. The ending .app must be in lower case, while .vsix
    // may be in either.
    const Case cases[] = {
        {"empty skills folder", {}, {"skills"}, other},
        {"skills with a file", {{"skills/demo.md", ""}}, {}, agentSkill},
        {"top SKILL.md", {{"SKILL.md", ""}}, {}, agentSkill},
        {"skill one level down", {{"tool/SKILL.md", ""}}, {"skills"}, agentSkill},
        {"nested skill within the walk", {{"z/y/x/SKILL.md", ""}}, {}, agentSkill},
        {"engines of any content", {{"package.json", R"({"engines":{"node":">=18"}})"}}, {}, vscodeExtension},
        {"contributes", {{"package.json", R"({"contributes":null})"}}, {}, vscodeExtension},
        {"plain manifest before artisan", {{"package.json", R"({"name":"x","engines":"x"})"}, {"artisan", ""}}, {}, cli},
        {"array manifest ignored", {{"package.json", "[]"}, {"artisan", ""}}, {}, webApp},
        {"pyproject", {{"pyproject.toml", ""}}, {}, cli},
        {"cargo", {{"Cargo.toml", ""}}, {}, cli},
        {"app bundle", {}, {"Viewer.app"}, nativeApp},
        {"upper-case app", {}, {"Viewer.APP"}, other},
        {"upper-case vsix", {{"ext.VSIX", ""}}, {}, vscodeExtension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestSupport::TempHome home;
        const std::string folder = home.file("product");
        // Made even when the case lists no files, so that an empty product folder is not confused
        // with a missing one.
        PlatformKit::createDirectories(folder);
        for (const auto& [path, contents] : c.files) {
            writeTestFile(folder + "/" + path, contents);
        }
        for (const std::string& sub : c.folders) {
            PlatformKit::createDirectories(folder + "/" + sub);
        }
        EXPECT_EQ(ProductRuntime::classifyInstallDirectory(folder), c.kind);
    }
    const TestSupport::TempHome home;
    // A missing folder is an ordinary answer, not an error.
    EXPECT_EQ(ProductRuntime::classifyInstallDirectory(home.file("missing")), other);
}

TEST(ProductRuntimeKindTest, WalkLooksAtTheFirstEightyEntriesOnly)
{
    // A chain of single folders fixes the walk's order: the skill file is entry depth + 1.
    for (const auto& [depth, kind] : {std::pair{78, agentSkill}, std::pair{79, agentSkill}, std::pair{80, other}}) {
        SCOPED_TRACE(depth);
        const TestSupport::TempHome home;
        std::string path = home.file("product");
        // With depth 79 there are 79 folders and the skill file is entry 80, the last one looked
        // at. With depth 80 it is entry 81 and is missed, so the result is other.
        for (int level = 0; level < depth; ++level) {
            path += "/d";
        }
        writeTestFile(path + "/SKILL.md", "");
        EXPECT_EQ(ProductRuntime::classifyInstallDirectory(home.file("product")), kind);
    }
}

TEST(ProductRuntimeKindTest, AFolderThatCannotBeListedInFrontOfTheSkillFileIsPassedOver)
{
    const TestSupport::TempHome home;
    TestSupport::UnlistableFolders unlistable(home.file("product"));
    (void)unlistable.makeListedAfterOne("pack", "", [](const std::string& path) { writeTestFile(path + "/SKILL.md", ""); });
    // Failing to list one folder must not end the walk, or the skill file behind it would be lost
    // and the kind would be other.
    EXPECT_EQ(ProductRuntime::classifyInstallDirectory(home.file("product")), agentSkill);
}

TEST(ProductRuntimeKindTest, GivesNextStepsForEachKind)
{
    const TestSupport::TempHome home;
    const std::string p = home.file("Varn/7-demo");
    // Left empty on purpose, because the extension and command steps depend on what the folder
    // holds.
    PlatformKit::createDirectories(p);
    EXPECT_EQ(ProductRuntime::nextSteps(nativeApp, p), std::vector<std::string>{text("ProductRuntimeKind.string-14", {p})});
    EXPECT_EQ(ProductRuntime::nextSteps(other, p),
              (std::vector<std::string>{text("ProductRuntimeKind.string-17", {p}), "README 를 확인하세요."}));
    EXPECT_EQ(ProductRuntime::nextSteps(webApp, p),
              (std::vector<std::string>{
                  text("ProductRuntimeKind.string-16", {p}),
                  "로컬 서버 기동이 필요합니다 (composer/npm · .env · artisan serve 등).",
                  "README 의 개발 기동 절차를 따르세요 \u2014 Varn install 만으로 사이트가 뜨지 않습니다."}));
    EXPECT_EQ(ProductRuntime::nextSteps(agentSkill, p),
              (std::vector<std::string>{
                  text("ProductRuntimeKind.string-15", {p}),
                  "SKILL.md 를 확인한 뒤 Claude Code / Codex skills 경로에 이 폴더(또는 skills/ 하위)를 연결하세요.",
                  "예: 폴더를 에이전트 skills 디렉터리에 복사\u00B7심링크 후 세션을 다시 엽니다."}));
    // The other two kinds hand over to their own steps; in an empty folder these are:
    EXPECT_EQ(ProductRuntime::nextSteps(vscodeExtension, p),
              (std::vector<std::string>{
                  text("ProductRuntimeKind.string-5", {p}), "이 번들은 소스포일 수 있습니다. dist/ 또는 .vsix 가 없으면:",
                  "  cd '" + p + "' && npm install && npm run build && npx @vscode/vsce package --no-dependencies",
                  "  code --install-extension ./*.vsix"}));
    EXPECT_EQ(ProductRuntime::nextSteps(cli, p),
              (std::vector<std::string>{text("ProductRuntimeKind.string-10", {p}), text("ProductRuntimeKind.string-13")}));
    // Some labels are fixed words, others come from the localisation table.
    EXPECT_EQ(ProductRuntime::labelKO(cli), "CLI");
    EXPECT_EQ(ProductRuntime::labelKO(vscodeExtension), "VS Code");
    EXPECT_EQ(ProductRuntime::labelKO(nativeApp), text("section.apps"));
}

TEST(ProductRuntimeKindTest, ExtensionStepsNameTheFirstPackageOrTellHowToBuildOne)
{
    const TestSupport::TempHome home;
    const std::string p = home.file("ext");
    PlatformKit::createDirectories(p);
    // The three stages build on each other in one folder: nothing built, then a dist build, then a
    // finished package. Each later stage takes precedence over the ones before it.
    EXPECT_EQ(ProductRuntime::vscodeNextSteps(p),
              (std::vector<std::string>{
                  text("ProductRuntimeKind.string-5", {p}), "이 번들은 소스포일 수 있습니다. dist/ 또는 .vsix 가 없으면:",
                  "  cd '" + p + "' && npm install && npm run build && npx @vscode/vsce package --no-dependencies",
                  "  code --install-extension ./*.vsix"}));
    writeTestFile(p + "/dist/extension.js", "");
    // With the build output present, the install and build commands drop out and only packaging is
    // left.
    EXPECT_EQ(ProductRuntime::vscodeNextSteps(p),
              (std::vector<std::string>{
                  text("ProductRuntimeKind.string-4", {p}),
                  "  cd '" + p + "' && npx @vscode/vsce package --no-dependencies --allow-missing-repository --skip-license",
                  "  code --install-extension ./*.vsix"}));
    writeTestFile(p + "/b.vsix", "");
    // Written second but named first, which shows that the choice follows the name and not the
    // time of creation. The ending is matched without regard to case.
    writeTestFile(p + "/a.VSIX", "");
    // The steps use the plain path and file name, except for one whose values are wrapped in
    // single quotes for the shell.
    const std::vector<std::string> slots{p, "a.VSIX"};
    EXPECT_EQ(ProductRuntime::vscodeNextSteps(p),
              (std::vector<std::string>{text("ProductRuntimeKind.string", slots), text("ProductRuntimeKind.string-2", {"'" + p + "'", "'a.VSIX'"}),
                                        text("ProductRuntimeKind.string-3", slots), text("ProductRuntimeKind.message")}));
}

TEST(ProductRuntimeKindTest, CommandStepsNameTheExecutablesFound)
{
    const TestSupport::TempHome home;
    const std::string p = home.file("tool");
    PlatformKit::createDirectories(p);
    // None of these three counts as a command: the first has an extension, the second is hidden
    // and the third lacks the execute permission.
    writeTestFile(p + "/run.sh", "", 0755);
    writeTestFile(p + "/.tool", "", 0755);
    writeTestFile(p + "/notes", "", 0644);
    EXPECT_EQ(ProductRuntime::cliNextSteps(p),
              (std::vector<std::string>{text("ProductRuntimeKind.string-10", {p}), text("ProductRuntimeKind.string-13")}));
    // The execute bit does not make this file a command, but its presence replaces the general
    // hint with cargo build steps.
    writeTestFile(p + "/Cargo.toml", "", 0755);
    EXPECT_EQ(ProductRuntime::cliNextSteps(p),
              (std::vector<std::string>{text("ProductRuntimeKind.string-12", {p}),
                                        "  cd '" + p + "' && cargo build --release",
                                        "  install -m 755 target/release/* ~/.local/bin/  # 바이너리명 확인"}));
    // A command that is already there makes building unnecessary, so the cargo steps disappear
    // although Cargo.toml remains.
    writeTestFile(p + "/zeta", "", 0755);
    EXPECT_EQ(ProductRuntime::cliNextSteps(p),
              (std::vector<std::string>{text("ProductRuntimeKind.string-6", {p, "zeta"}),
                                        text("ProductRuntimeKind.string-7", {p}),
                                        text("ProductRuntimeKind.string-9", {"'zeta'"})}));
    // Created in reverse order, so a sorted list cannot come from creation order.
    for (const char* name : {"e", "d", "c", "b", "a"}) {
        writeTestFile(p + "/bin/" + name, "", 0755);
    }
    PlatformKit::createDirectories(p + "/bin/folder");
    // The list stops after four names, so neither e nor zeta appears, and the last step uses just
    // the first name as its example.
    EXPECT_EQ(ProductRuntime::cliNextSteps(p),
              (std::vector<std::string>{text("ProductRuntimeKind.string-6", {p, "a, b, c, d"}),
                                        text("ProductRuntimeKind.string-7", {p}),
                                        text("ProductRuntimeKind.string-9", {"'a'"})}));
}

TEST(ProductRuntimeKindTest, RowIsOnTheShelfOnlyWithAnAvailableBundle)
{
    const TestSupport::TempHome home;
    // The policy names product 5 only; product 6 below has to rely on its runtime.
    writeTestFile(CatalogShelfPolicyReader::policyURL(), R"({"products":{"5":{"sellable":true}}})");
    SoftwareProductRow row;
    row.productId = 5;
    row.runtime = "cli";
    // A sellable entry in the policy does not help while no bundle is available.
    EXPECT_FALSE(row.consumerShelfEligible());
    row.bundleAvailable = true;
    // The policy entry outweighs the runtime, as a cli product would not be eligible by its kind.
    EXPECT_TRUE(row.consumerShelfEligible());
    row.productId = 6;
    EXPECT_FALSE(row.consumerShelfEligible());
    row.runtime = std::nullopt;
    // Without a policy entry the kind decides, and an absent runtime counts as a native app.
    EXPECT_TRUE(row.consumerShelfEligible());
    EXPECT_EQ(row.runtimeLabelKO(), text("section.apps"));
    row.runtime = "rust";
    EXPECT_EQ(row.runtimeLabelKO(), "CLI");
}
