/*
 * Checks how the marketing version of a command-line tool is chosen, using app bundles laid out in
 * a temporary home. `helperIn` builds a bundle and returns the path of its helper, which `resolve`
 * then receives together with an optional main version. The expected order is the short version
 * string of the surrounding bundle, then the trimmed main version, then "1.0.0". The remaining
 * tests cover the property list reader, the running program and the placeholder test on their own.
 */
#include "InteropKit/CLIMarketingVersion.h"

#include "TempHome.h"

#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace InteropKit;

namespace {

class CLIMarketingVersionTest : public ::testing::Test {
protected:
    // <home>/<name>.app/Contents/Helpers/tool with the property list (none when null).
    std::string helperIn(const std::string& name, const nlohmann::json& plist)
    {
        const std::string contents = home.file(name + ".app/Contents");
        // A null value leaves Info.plist out while the bundle folders still exist, which is a
        // different case from a list that lacks the key.
        if (!plist.is_null()) {
            PlatformKit::writePropertyList(contents + "/Info.plist", plist);
        }
        TestSupport::writeTestFile(contents + "/Helpers/tool", "#!/bin/sh\n", 0755);
        return contents + "/Helpers/tool";
    }

    TestSupport::TempHome home;
};

}  // namespace

TEST_F(CLIMarketingVersionTest, PrefersTheBundleVersionOfAHelper)
{
    const std::string versioned = helperIn("Versioned", {{"CFBundleShortVersionString", " 2.3.1\n"}});
    const std::string placeholder = helperIn("Placeholder", {{"CFBundleShortVersionString", "0.1.0"}});
    const std::string keyless = helperIn("Keyless", {{"CFBundleVersion", "44"}});
    const std::string emptyVersion = helperIn("Empty", {{"CFBundleShortVersionString", "  "}});
    const std::string numberVersion = helperIn("Number", {{"CFBundleShortVersionString", 3}});
    const std::string noPlist = helperIn("Bare", nullptr);
    TestSupport::writeTestFile(home.file("loose/tool"), "#!/bin/sh\n", 0755);
    std::filesystem::create_directories(home.file("bin"));
    // The link lies outside the bundle, so its case passes only if the link is followed to the
    // helper before the bundle is looked for.
    std::filesystem::create_symlink(versioned, home.file("bin/tool"));

    struct Case {
        std::string path;
        std::optional<std::string> mainShortVersion;
        std::string expected;
    };
    // A blank string or the number 3 counts as no bundle version and falls through to the main
    // version. A bundle value of "0.1.0" is kept even though "9.9.9" is on offer.
    const Case cases[] = {
        {versioned, " 9.9.9 ", "2.3.1"},
        {versioned, std::nullopt, "2.3.1"},
        {home.file("bin/tool"), "9.9.9", "2.3.1"},
        {placeholder, "9.9.9", "0.1.0"},
        {keyless, " 9.9.9\n", "9.9.9"},
        {emptyVersion, "9.9.9", "9.9.9"},
        {numberVersion, "9.9.9", "9.9.9"},
        {noPlist, "0.0.1", "0.0.1"},
        {home.file("loose/tool"), "\t4.0 ", "4.0"},
        {home.file("loose/tool"), std::nullopt, "1.0.0"},
        {home.file("loose/tool"), " \n", "1.0.0"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path + " / " + item.mainShortVersion.value_or("<none>"));
        EXPECT_EQ(CLIMarketingVersion::resolve(item.path, item.mainShortVersion), item.expected);
    }
}

TEST_F(CLIMarketingVersionTest, ReadsBothPropertyListFormats)
{
    PlatformKit::writePropertyList(home.file("binary.plist"), {{"CFBundleShortVersionString", "5.1"}},
                                   PlatformKit::PropertyListFormat::binary);
    // Well-formed list, but its root is an array and not a dictionary, so there is no key to look
    // up. Like a broken or absent file it gives nullopt and does not throw.
    PlatformKit::writePropertyList(home.file("array.plist"), nlohmann::json::array({"5.1"}));
    TestSupport::writeTestFile(home.file("broken.plist"), "<plist><dict><key>");
    EXPECT_EQ(CLIMarketingVersion::fromPlist(home.file("binary.plist")), "5.1");
    EXPECT_EQ(CLIMarketingVersion::fromPlist(home.file("array.plist")), std::nullopt);
    EXPECT_EQ(CLIMarketingVersion::fromPlist(home.file("broken.plist")), std::nullopt);
    EXPECT_EQ(CLIMarketingVersion::fromPlist(home.file("absent.plist")), std::nullopt);
}

TEST_F(CLIMarketingVersionTest, TheTestProgramHasNoBundleVersion)
{
    EXPECT_EQ(CLIMarketingVersion::current(), "1.0.0");
}

TEST_F(CLIMarketingVersionTest, RecognisesPlaceholders)
{
    // After trimming, a placeholder is empty, exactly "0", or begins with "0." as in "0.9.1". "01"
    // and "00.1" fail because their second character is not a dot.
    const std::pair<std::string, bool> cases[] = {
        {"", true},      {"  \n", true},  {"0", true},     {" 0 ", true},  {"0.", true},
        {"0.9.1", true}, {"0.0.0", true}, {"1.0.0", false}, {"01", false}, {"00.1", false},
        {"9", false},    {"10.0", false},
    };
    for (const auto& [version, stub] : cases) {
        SCOPED_TRACE("'" + version + "'");
        EXPECT_EQ(CLIMarketingVersion::isStub(version), stub);
    }
}
