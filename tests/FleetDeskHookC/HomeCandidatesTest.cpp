/*
 * Covers the hook's reader, which decides from policy files in several homes and a bundle
 * identifier whether a program is forced to be an accessory. The table test hands its own homes
 * straight to the reader, so it does not depend on the provider installed for the process. The
 * other tests cover how the candidates are put in order and how that provider is replaced and
 * restored.
 */
#include "FleetDeskHookC/HomeCandidates.h"

#include "FleetDeskHookC/FleetIdentity.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FleetDeskHookC;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

/// Three candidate homes inside the test's temporary home.
struct Homes {
    explicit Homes(const TempHome& home)
        : first(home.file("first")), second(home.file("second")), third(home.file("third"))
    {
    }
    // The order matters: the reader searches the homes from first to third and stops at the first
    // policy object.
    HomeCandidates candidates() const { return {first, second, third}; }
    // The path inside the home comes from FleetIdentity, so the test writes where that code places
    // the policy and does not spell the location itself.
    void write(const std::string& home, const std::string& json) const
    {
        writeTestFile(FleetIdentity::policyFile(home), json);
    }

    std::string first;
    std::string second;
    std::string third;
};

}  // namespace

TEST(HomeCandidatesTest, ReaderDecidesByTheFirstPolicyObjectFound)
{
    struct Case {
        const char* name;
        std::string first;   // "" = no file
        std::string second;
        std::string third;
        std::string bundleId;
        bool expected;
    };
    // Only a file that parses to a JSON object ends the search. "{oops" and "[true]" are passed
    // over, while an object saying false wins over a later true. The identifier is then compared
    // without regard to case: NET.KELVANE.CORVANE is exempt through the default list, but is
    // forced once the file brings its own list ["x"]. In [3,"Net.Kelvane.Tool"] the number is
    // ignored and the text entry still exempts the tool.
    const std::vector<Case> cases = {
        {"no file anywhere", "", "", "", "net.kelvane.tool", false},
        {"switch on, fleet app", R"({"hideFleetDockIcons":true})", "", "", "net.kelvane.tool", true},
        {"number 1 counts as on", R"({"hideFleetDockIcons":1})", "", "", "net.kelvane.tool", true},
        {"number 0 is off", R"({"hideFleetDockIcons":0})", "", "", "net.kelvane.tool", false},
        {"text is not on", R"({"hideFleetDockIcons":"true"})", "", "", "net.kelvane.tool", false},
        {"first object decides over a later one", R"({"hideFleetDockIcons":false})", "",
         R"({"hideFleetDockIcons":true})", "net.kelvane.tool", false},
        {"invalid JSON moves on", "{oops", R"({"hideFleetDockIcons":true})", "", "net.kelvane.tool", true},
        {"an array is not an object", "[true]", "", R"({"hideFleetDockIcons":true})", "net.kelvane.tool", true},
        {"hub never forced", R"({"hideFleetDockIcons":true})", "", "", "com.brenmoor.Quorvel-Bar.menu", false},
        {"outside the fleet", R"({"hideFleetDockIcons":true})", "", "", "org.example.app", false},
        {"empty identifier", R"({"hideFleetDockIcons":true})", "", "", "", false},
        {"default list in any case", R"({"hideFleetDockIcons":true})", "", "", "NET.KELVANE.CORVANE", false},
        {"own list replaces the default", R"({"hideFleetDockIcons":true,"dockBundleIds":["x"]})", "", "",
         "net.kelvane.corvane", true},
        {"list entries compared lower-cased", R"({"hideFleetDockIcons":true,"dockBundleIds":[3,"Net.Kelvane.Tool"]})",
         "", "", "net.kelvane.TOOL", false},
        {"a list that is no array means the default", R"({"hideFleetDockIcons":true,"dockBundleIds":"x"})", "", "",
         "net.kelvane.murlo", false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh home for each row, so a policy written for one case cannot decide the next.
        TempHome home;
        const Homes homes(home);
        // An empty text leaves the file out altogether; it does not write an empty file, which
        // would test the parser instead.
        if (!testCase.first.empty()) homes.write(homes.first, testCase.first);
        if (!testCase.second.empty()) homes.write(homes.second, testCase.second);
        if (!testCase.third.empty()) homes.write(homes.third, testCase.third);
        EXPECT_EQ(shouldForceAccessory(homes.candidates(), testCase.bundleId), testCase.expected);
    }
}

TEST(HomeCandidatesTest, CandidatesKeepDuplicatesAndSkipEmptyOnes)
{
    EXPECT_EQ(orderedCandidates({"/a", "/a", "/b"}), (std::vector<std::string>{"/a", "/a", "/b"}));
    // An unset home and an empty path are both dropped, so only "/b" remains.
    EXPECT_EQ(orderedCandidates({std::nullopt, "", "/b"}), (std::vector<std::string>{"/b"}));
    EXPECT_EQ(orderedCandidates({}), std::vector<std::string>{});
}

namespace {
HomeCandidates fixedCandidates()
{
    // The unset third entry must come back from homeCandidates() as it is; dropping such entries
    // is left to orderedCandidates.
    return {"/fixed/one", "/fixed/two", std::nullopt};
}
}  // namespace

TEST(HomeCandidatesTest, AReplacedProviderIsWhatTheReaderSees)
{
    setHomeCandidatesProvider(&fixedCandidates);
    EXPECT_EQ(homeCandidates(), fixedCandidates());
    // The provider is shared by the whole process. Passing null brings back the system's homes;
    // without this, later tests in the same run would still get the fixed paths.
    setHomeCandidatesProvider(nullptr);
    EXPECT_EQ(homeCandidates(), systemHomeCandidates());
}
