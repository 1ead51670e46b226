/*
 * Checks how AppIdentity turns a property list and an identity file, both given as JSON values in
 * memory, into one set of fields. Which source wins depends on the field: purpose, version and the
 * state-root variable prefer the property list, the display name prefers the identity file, and
 * command-line names and bundle fields have a single source. Texts are trimmed, and blank or
 * non-text values count as missing, which is what lets the other source step in.
 */
#include "PackageIdentityKit/AppIdentity.h"

#include "PackageIdentityKit/AppIdentityKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace PackageIdentityKit;
using nlohmann::json;

TEST(AppIdentityTest, MergesPropertyListAndIdentityFileByField)
{
    using Field = std::function<std::optional<std::string>(const AppIdentity&)>;
    // One merge and the one field to read from its result. A source of std::nullopt stands for an
    // absent file, which is not the same as json::object(), a file that is there but holds
    // nothing.
    struct MergeCase {
        std::string name;
        std::optional<json> plist;
        std::optional<json> identity;
        Field field;
        std::optional<std::string> expected;
    };
    const Field purpose = [](const AppIdentity& identity) { return identity.purpose; };
    const Field version = [](const AppIdentity& identity) { return identity.version; };
    const Field display = [](const AppIdentity& identity) { return identity.display; };
    // cli and cliProduct need separate getters because the first may borrow from the second, while
    // the second has to keep its own value.
    const Field cli = [](const AppIdentity& identity) { return identity.cli; };
    const Field cliProduct = [](const AppIdentity& identity) { return identity.cliProduct; };
    const Field bundleIdentifier = [](const AppIdentity& identity) { return identity.bundleIdentifier; };
    const Field stateRootEnv = [](const AppIdentity& identity) { return identity.stateRootEnv; };

    // Where both sources have a say they hold different texts, so the expected one shows where it
    // came from. The blank purpose trims to nothing and gives way to " from identity ", which
    // comes back trimmed. In the last row 5 and true are not converted to text, so the purpose
    // stays empty. The rows about a single source put the key into the wrong one and expect
    // nothing.
    const std::vector<MergeCase> cases = {
        {"property list wins the purpose", json{{"QuorvelPurpose", "from plist"}}, json{{"purpose", "from identity"}}, purpose,
         "from plist"},
        {"a blank purpose in the property list does not count", json{{"QuorvelPurpose", "  \n "}},
         json{{"purpose", " from identity "}}, purpose, "from identity"},
        {"property list wins the version", json{{"CFBundleShortVersionString", "2.0"}}, json{{"version", "1.0"}}, version,
         "2.0"},
        {"identity version when the list has none", json::object(), json{{"version", "1.0"}}, version, "1.0"},
        {"property list wins the state-root variable", json{{"QuorvelStateRootEnv", "A_ROOT"}},
         json{{"state_root_env", "B_ROOT"}}, stateRootEnv, "A_ROOT"},
        {"identity file wins the display name", json{{"CFBundleDisplayName", "Plist Name"}}, json{{"display", "Identity Name"}},
         display, "Identity Name"},
        {"display falls back to the bundle display name",
         json{{"CFBundleDisplayName", "Plist Name"}, {"CFBundleName", "Bundle"}}, json::object(), display, "Plist Name"},
        {"then to the bundle name", json{{"CFBundleName", "Bundle"}}, std::nullopt, display, "Bundle"},
        {"cli falls back to the product", std::nullopt, json{{"cli_product", "tool"}}, cli, "tool"},
        {"the product stays itself", std::nullopt, json{{"cli_product", "tool"}}, cliProduct, "tool"},
        {"cli wins over the product", std::nullopt, json{{"cli", "t"}, {"cli_product", "tool"}}, cli, "t"},
        {"command-line names come from the identity file alone", json{{"cli", "plist-cli"}}, std::nullopt, cli, std::nullopt},
        {"bundle fields come from the property list alone", std::nullopt, json{{"CFBundleIdentifier", "x.y"}},
         bundleIdentifier, std::nullopt},
        {"a number is no text", json{{"QuorvelPurpose", 5}}, json{{"purpose", true}}, purpose, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // merged() hands back an identity even when it found nothing usable; the empty field then
        // says so.
        EXPECT_EQ(testCase.field(AppIdentity::merged(testCase.plist, testCase.identity)), testCase.expected);
    }
}

// Of 1, "", "  old-name  ", null and "older" two entries survive, in their order. An unusable
// entry is skipped and does not spoil the rest of the list.
TEST(AppIdentityTest, ListsKeepTrimmedTextsOnly)
{
    const AppIdentity identity = AppIdentity::fromIdentity(json{
        {"former_cli_names", json::array({1, "", "  old-name  ", nullptr, "older"})},
        {"extra_clis", "not an array"},
        {"app_aliases", json::array({"Alias"})},
        {"custom", " value "},
        {"count", 3},
    });
    EXPECT_EQ(identity.formerCLINames, (std::vector<std::string>{"old-name", "older"}));
    // A text where an array belongs gives an empty list, not a list of one.
    EXPECT_TRUE(identity.extraCLIs.empty());
    EXPECT_EQ(identity.appAliases, (std::vector<std::string>{"Alias"}));
    // identityValue reaches keys that have no field of their own, with the same trimming and the
    // same refusal of numbers.
    EXPECT_EQ(identity.identityValue("custom"), "value");
    EXPECT_EQ(identity.identityValue("count"), std::nullopt);
}

TEST(AppIdentityTest, ValueFallsBackFromPropertyListToIdentityFile)
{
    // The sources may spell a key differently, as Other and other do here, which is why value()
    // takes one name for each.
    const AppIdentity identity = AppIdentity::merged(json{{"QuorvelPurpose", 42}, {"Other", "plist"}},
                                                     json{{"purpose", "identity purpose"}, {"other", "identity"}});
    // The property list does have this key, but 42 is no text, so the lookup moves on to the
    // identity file instead of stopping.
    EXPECT_EQ(identity.value(AppIdentityKeys::purposePlistKey, AppIdentityKeys::identityPurposeKey), "identity purpose");
    EXPECT_EQ(identity.value("Other", "other"), "plist");
    EXPECT_EQ(identity.value("Missing", "missing"), std::nullopt);
    // Neither source holds a name, and the purpose is not used in its place.
    EXPECT_EQ(identity.displayName(), std::nullopt);
    EXPECT_EQ(AppIdentity::fromPropertyList(json{{"CFBundleName", "N"}}).displayName(), "N");
}
