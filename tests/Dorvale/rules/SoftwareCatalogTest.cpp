#include "DorvaleViewRules/SoftwareCatalog.h"

#include "RuleTexts.h"

#include <gtest/gtest.h>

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
                                           {"software.stats", "%lld shown · %lld ready · %lld bundles · %lld all · %lld pending-updates"}});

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

std::vector<std::int64_t> productIds(const std::vector<std::size_t>& positions)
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
        EXPECT_EQ(productIds(SoftwareCatalog::filteredSoftware(catalogue, c.filter, labels, CatalogShelfPolicy{})), c.kept);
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
    EXPECT_EQ(productIds(SoftwareCatalog::filteredSoftware(catalogue, ready, labels, policy)),
              (std::vector<std::int64_t>{420, 8}));
}

TEST(SoftwareCatalogTest, StatisticsCountTheWholeListButTheFirstNumber)
{
    const auto stats = SoftwareCatalog::statistics(catalogue, 0, CatalogShelfPolicy{});
    EXPECT_EQ(stats, (SoftwareCatalog::Statistics{0, 2, 5, 6, 2}));
    // Each pair's spaces and hyphens do not break; the separators' spaces do.
    EXPECT_EQ(SoftwareCatalog::statisticsLine(stats, texts),
              "0\u00a0shown · 2\u00a0ready · 5\u00a0bundles · 6\u00a0all · 2\u00a0pending\u2011updates");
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

TEST(SoftwareCatalogTest, SearchFindsNonAsciiTextInAnyCase)
{
    std::vector<SoftwareProductRow> rows{product(1, "ÜBERSICHT", "native", true, "installed"),
                                         product(2, "Plain", "native", true, "installed", "한국어 요약"),
                                         product(3, "Other", "native", true, "installed")};
    const auto labels = SoftwareCatalog::lowercasedRuntimeLabels(texts);
    for (const auto& [query, kept] : std::vector<std::pair<std::string, std::size_t>>{{"übersicht", 0}, {"한국", 1}}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(SoftwareCatalog::filteredSoftware(rows, allOff(query), labels, CatalogShelfPolicy{}),
                  (std::vector<std::size_t>{kept}));
    }
}
