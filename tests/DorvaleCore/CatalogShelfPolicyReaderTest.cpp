/*
 * Checks which products may be sold according to an optional JSON policy file in the home folder.
 * An override by product id wins over the keywords that are compared with the runtime. The static
 * isSellable goes by the file as it is at the call, while load returns a policy that keeps its
 * answers when the file changes. The temporary home has to exist before policyURL is used, because
 * the path is built from it.
 */
#include "DorvaleCore/CatalogShelfPolicyReader.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleCore;

namespace {

struct Probe {
    std::optional<std::string> runtime;
    std::optional<std::int64_t> productId;
    bool sellable;
};

void expectDecisions(const std::vector<Probe>& probes)
{
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.runtime.value_or("(absent)") + " #" +
                     (probe.productId ? std::to_string(*probe.productId) : "-"));
        EXPECT_EQ(CatalogShelfPolicyReader::isSellable(probe.runtime, probe.productId), probe.sellable);
    }
}

}  // namespace

TEST(CatalogShelfPolicyReaderTest, FileLivesInTheSupportFolderOfTheHome)
{
    const TestSupport::TempHome home;
    EXPECT_EQ(CatalogShelfPolicyReader::policyURL(),
              home.file("Library/Application Support/Varn/catalog-shelf-policy.json"));
}

TEST(CatalogShelfPolicyReaderTest, DecidesByKeywordsAndOverridesOfTheFile)
{
    struct Case {
        std::optional<std::string> file;
        std::vector<Probe> probes;
    };
    // Without a usable file only native products are sellable. A missing or empty runtime and NA
    // count as native and case is ignored, but blanks are not trimmed and native-mac is a
    // different runtime.
    const std::vector<Probe> defaults = {
        {std::nullopt, 1, true}, {"", 1, true}, {"Native", 1, true}, {"NA", std::nullopt, true},
        {"web-app", 1, false},   {"cli", 1, false}, {"native-mac", 1, false}, {" native", 1, false},
    };
    // The keyword native must equal the runtime, whereas web is found inside web-app and webapp. A
    // list without native also refuses a missing runtime. An empty list leaves just the overrides,
    // so cli passes for product -3 but not for 3. Product 44 has an entry without sellable and
    // falls back to the keywords: cli is refused, native accepted.
    const Case cases[] = {
        {std::nullopt, defaults},
        {"not json", defaults},
        {"[]", defaults},
        // One wrongly typed key discards the whole file, overrides included.
        {R"({"defaultSellableRuntimeKeywords":["web"],"products":{"42":{"sellable":"yes"}}})", defaults},
        {R"({"defaultSellableRuntimeKeywords":{"web":true}})", defaults},
        {R"({"products":{"42":{"shelf":3,"sellable":true}}})", defaults},
        {R"({"defaultSellableRuntimeKeywords":null,"unknown":1})", defaults},
        {R"({"defaultSellableRuntimeKeywords":["native","web"]})",
         {{"web-app", 1, true}, {"webapp", 1, true}, {"native", 1, true}, {std::nullopt, 1, true}, {"cli", 1, false}}},
        {R"({"defaultSellableRuntimeKeywords":["Web"]})",
         {{"WEB-app", 1, true}, {"native", 1, false}, {std::nullopt, 1, false}}},
        {R"({"defaultSellableRuntimeKeywords":["NATIVE"]})", {{"native", 1, true}, {"native-mac", 1, false}}},
        {R"({"defaultSellableRuntimeKeywords":[],"products":{"-3":{"sellable":true}}})",
         {{"native", 1, false}, {"cli", -3, true}, {"cli", 3, false}}},
        {R"({"products":{"42":{"sellable":true},"43":{"sellable":false},"44":{"shelf":"pro","runtime":"x"}}})",
         {{"cli", 42, true}, {"cli", std::nullopt, false}, {"native", 43, false}, {"native", std::nullopt, true},
          {"cli", 44, false}, {"native", 44, true}, {"cli", 45, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("(no file)"));
        // A new home for each case, so no policy file is left over from the one before.
        const TestSupport::TempHome home;
        if (c.file) {
            TestSupport::writeTestFile(CatalogShelfPolicyReader::policyURL(), *c.file);
        }
        expectDecisions(c.probes);
    }
}

TEST(CatalogShelfPolicyReaderTest, AnEditTakesEffectAtTheNextCall)
{
    const TestSupport::TempHome home;
    EXPECT_FALSE(CatalogShelfPolicyReader::isSellable("cli", 7));
    TestSupport::writeTestFile(CatalogShelfPolicyReader::policyURL(), R"({"products":{"7":{"sellable":true}}})");
    EXPECT_TRUE(CatalogShelfPolicyReader::isSellable("cli", 7));
}

TEST(CatalogShelfPolicyReaderTest, ALoadedPolicyAnswersWithoutReadingTheFileAgain)
{
    const TestSupport::TempHome home;
    TestSupport::writeTestFile(CatalogShelfPolicyReader::policyURL(),
                               R"({"defaultSellableRuntimeKeywords":["Native","CLI"],"products":{"7":{"sellable":false}}})");
    const CatalogShelfPolicy policy = CatalogShelfPolicyReader::load();
    TestSupport::writeTestFile(CatalogShelfPolicyReader::policyURL(), "{}");
    // The keyword CLI matches inside rust-cli; on the next line product 7 is refused because its
    // override beats the keyword.
    EXPECT_TRUE(policy.isSellable("rust-cli", 8));
    EXPECT_FALSE(policy.isSellable("rust-cli", 7));
    EXPECT_TRUE(policy.isSellable(std::nullopt, std::nullopt));
    EXPECT_FALSE(CatalogShelfPolicyReader::isSellable("rust-cli", 8)) << "the file as it is now";
    // The lambda first replaces the file, with a text where an object belongs, and then loads it.
    EXPECT_EQ(CatalogShelfPolicy{}, [] {
        TestSupport::writeTestFile(CatalogShelfPolicyReader::policyURL(), R"({"products":{"7":"yes"}})");
        return CatalogShelfPolicyReader::load();
    }()) << "a malformed file gives the default policy";
}
