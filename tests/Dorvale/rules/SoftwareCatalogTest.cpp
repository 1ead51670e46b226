#include "DorvaleViewRules/SoftwareCatalog.h"

#include "RuleTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleViewRules;
using DorvaleCore::CatalogShelfPolicy;
using DorvaleCore::ProductRuntimeKind;
using DorvaleCore::SoftwareProductRow;

namespace {

const TextLookup texts = RuleTexts::table({{"section.apps", "Apps"},
                                           {"DorvaleHubSoftwarePane.title", "Skills"},
                                           {"DorvaleHubSoftwarePane.title-2", "Web apps"},
                                           {"ProductRuntimeKind.return-3", "Other"},
                                           {"common.all", "All"},
                                           {"software.stats", "%lld shown · %lld ready · %lld bundles · %lld all · %lld updates"}});

SoftwareProductRow product(std::int64_t id, std::string name, std::optional<std::string> runtime, bool bundle,
                           std::string status, std::string summary = {})
{
    SoftwareProductRow row;
    row.productId = id;
    row.name = std::move(name);
    row.summary = std::move(summary);
    row.runtime = std::move(runtime);
    row.bundleAvailable = bundle;
    row.status = std::move(status);
    return row;
}

const std::vector<SoftwareProductRow> catalogue{
    product(42, "Notes", std::nullopt, true, "installed"),
    product(142, "Ledger", "native", true, "updateAvailable", "Books for SMALL shops"),
    product(420, "Pager", "rust-cli", true, "notInstalled"),
    product(7, "Tally", "NA", false, "notInstalled", "counts 42 things"),
    product(8, "Helper Skill", "agent-skill", true, "updateAvailable"),
    product(9, "Board", "web-app", true, "weird"),
};

std::vector<std::int64_t> ids(const std::vector<std::size_t>& positions)
{
    std::vector<std::int64_t> result;
    for (const std::size_t i : positions) {
        result.push_back(catalogue[i].productId);
    }
    return result;
}

SoftwareCatalog::Filter allOff(std::string search = {})
{
    SoftwareCatalog::Filter filter;
    filter.search = std::move(search);
    filter.installableOnly = false;
    filter.consumerReadyOnly = false;
    return filter;
}

}  // namespace

TEST(SoftwareCatalogTest, FiltersAndSearchKeepTheRowsTheTableNames)
{
    struct Case {
        const char* name;
        SoftwareCatalog::Filter filter;
        std::vector<std::int64_t> kept;
    };
    SoftwareCatalog::Filter defaults;
    SoftwareCatalog::Filter readyOnly = allOff();
    readyOnly.consumerReadyOnly = true;
    SoftwareCatalog::Filter installed = allOff();
    installed.installedOnly = true;
    SoftwareCatalog::Filter updates = allOff();
    updates.updateOnly = true;
    SoftwareCatalog::Filter both = installed;
    both.updateOnly = true;
    SoftwareCatalog::Filter native = allOff();
    native.runtime = ProductRuntimeKind::nativeApp;
    const std::vector<Case> cases{
        {"all off keeps the list in order", allOff(), {42, 142, 420, 7, 8, 9}},
        {"window defaults: a bundle and the shelf's yes", defaults, {42, 142}},
        {"consumer-ready alone still drops a row without a bundle", readyOnly, {42, 142}},
        {"installed keeps updates too", installed, {42, 142, 8}},
        {"update only", updates, {142, 8}},
        {"installed and update", both, {142, 8}},
        {"native counts absent, native and NA", native, {42, 142, 7}},
        {"42 finds ids 42, 142, 420 and the summary", allOff("42"), {42, 142, 420, 7}},
        {"trimmed and lower-cased, name or summary", allOff("  SMALL\n"), {142}},
        {"blank search filters nothing", allOff(" \t\n"), {42, 142, 420, 7, 8, 9}},
        {"runtime label in capitals", allOff("cli"), {420}},
        {"Korean-free label in any case", allOff("SKILLS"), {8}},
        {"no match", allOff("zzz"), {}},
    };
    const auto labels = SoftwareCatalog::lowercasedRuntimeLabels(texts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(SoftwareCatalog::filteredSoftware(catalogue, c.filter, labels, CatalogShelfPolicy{})), c.kept);
    }
    EXPECT_TRUE(SoftwareCatalog::filteredSoftware({}, allOff(), labels, CatalogShelfPolicy{}).empty());
}

TEST(SoftwareCatalogTest, TheLoadedShelfPolicyDecidesConsumerReadiness)
{
    CatalogShelfPolicy policy;
    policy.keywords = {"cli"};
    policy.sellableByProductId = {{"8", true}, {"7", true}};
    SoftwareCatalog::Filter ready = allOff();
    ready.consumerReadyOnly = true;
    const auto labels = SoftwareCatalog::lowercasedRuntimeLabels(texts);
    // 7 is forced sellable but has no bundle, so it still goes.
    EXPECT_EQ(ids(SoftwareCatalog::filteredSoftware(catalogue, ready, labels, policy)),
              (std::vector<std::int64_t>{420, 8}));
}

TEST(SoftwareCatalogTest, StatisticsCountTheWholeListButTheFirstNumber)
{
    const auto stats = SoftwareCatalog::statistics(catalogue, 0, CatalogShelfPolicy{});
    EXPECT_EQ(stats, (SoftwareCatalog::Statistics{0, 2, 5, 6, 2}));
    EXPECT_EQ(SoftwareCatalog::statisticsLine(stats, texts), "0 shown · 2 ready · 5 bundles · 6 all · 2 updates");
    EXPECT_EQ(SoftwareCatalog::statisticsLine(stats, RuleTexts::table({})), "software.stats")
        << "a missing template shows its key, with no numbers";
}

TEST(SoftwareCatalogTest, ChipsFollowConsumerReadinessAndPressingTogglesTheFilter)
{
    SoftwareCatalog::Filter filter;
    std::vector<std::string> titles;
    for (const auto& chip : SoftwareCatalog::runtimeChips(filter, texts)) {
        titles.push_back(chip.title + (chip.selected ? "*" : ""));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"All*", "Apps", "Skills"}));

    filter.consumerReadyOnly = false;
    filter.runtime = ProductRuntimeKind::cli;
    titles.clear();
    for (const auto& chip : SoftwareCatalog::runtimeChips(filter, texts)) {
        titles.push_back(chip.title + (chip.selected ? "*" : ""));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"All", "Apps", "Skills", "VS Code", "CLI*", "Web apps"}));

    filter.consumerReadyOnly = true;
    for (const auto& chip : SoftwareCatalog::runtimeChips(filter, texts)) {
        EXPECT_FALSE(chip.selected) << "a hidden kind stays in force with no chip lit: " << chip.title;
    }

    using K = ProductRuntimeKind;
    EXPECT_EQ(SoftwareCatalog::runtimeAfterPressing(std::nullopt, K::cli), K::cli);
    EXPECT_EQ(SoftwareCatalog::runtimeAfterPressing(K::cli, K::cli), std::nullopt);
    EXPECT_EQ(SoftwareCatalog::runtimeAfterPressing(K::cli, K::agentSkill), K::agentSkill);
    EXPECT_EQ(SoftwareCatalog::runtimeAfterPressing(K::cli, std::nullopt), std::nullopt);
    EXPECT_EQ(SoftwareCatalog::runtimeAfterPressing(std::nullopt, std::nullopt), std::nullopt);

    EXPECT_EQ(SoftwareCatalog::emptyNotice(true).titleKey, "DorvaleHubSoftwarePane.label-3");
    EXPECT_EQ(SoftwareCatalog::emptyNotice(false).descriptionKey, "DorvaleHubSoftwarePane.message-3");
}

TEST(SoftwareCatalogTest, AKeystrokeOverFiveHundredProductsStaysFarUnderItsBudget)
{
    std::vector<SoftwareProductRow> many;
    for (int i = 0; i < 500; ++i) {
        many.push_back(product(i, "Product Nummer " + std::to_string(i), i % 3 == 0 ? "rust-cli" : "native", true,
                               "installed", "Eine Zusammenfassung mit Ümlauten und 한국어"));
    }
    const auto labels = SoftwareCatalog::lowercasedRuntimeLabels(texts);
    const auto start = std::chrono::steady_clock::now();
    std::size_t shown = 0;
    for (const char* query : {"p", "pr", "pro", "prod", "produ", "ümlaut", "한국"}) {
        SoftwareCatalog::Filter filter = allOff(query);
        shown += SoftwareCatalog::filteredSoftware(many, filter, labels, CatalogShelfPolicy{}).size();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(shown, 7u * 500u);
    // Seven passes; the budget is 50 ms for one, kept wide for a loaded, sanitized build.
    EXPECT_LT(elapsed, std::chrono::milliseconds(7 * 50));
}
