/*
 * Checks the store that keeps one version per app as a small text file in a Versions folder below
 * a root. Each test works in its own temporary home, writes files through the store or directly,
 * and looks at both the returned values and the disk. Drift has three outcomes: equal, different,
 * and empty when the store has no readable version.
 */
#include "MarketingVersionKit/VersionSSOT.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MarketingVersionKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(VersionSSOTTest, WritesReadsAndComparesVersions)
{
    TempHome home;
    const std::string root = home.file("mono");
    EXPECT_EQ(VersionSSOT::url(root, "Vessra"), root + "/Versions/Vessra");
    VersionSSOT::write(root, "Vessra", "1.2.3");  // creates the folder
    // The file ends with a line break that the writer adds; reading it back trims it, which is why
    // the version below has none.
    EXPECT_EQ(PlatformKit::readFile(root + "/Versions/Vessra"), "1.2.3\n");
    EXPECT_EQ(VersionSSOT::version(root, "Vessra"), "1.2.3");
    EXPECT_EQ(VersionSSOT::drift(root, "Vessra", "1.2.3"), false);
    EXPECT_EQ(VersionSSOT::drift(root, "Vessra", "1.2.4"), true);
    EXPECT_EQ(VersionSSOT::drift(root, "Vessra", "1.2.3 "), true);  // the plist side is not trimmed

    // A file of blanks alone counts as no version, so drift has nothing to compare and stays empty
    // instead of reporting true.
    writeTestFile(root + "/Versions/Blank", "  \n\n");
    EXPECT_EQ(VersionSSOT::version(root, "Blank"), std::nullopt);
    EXPECT_EQ(VersionSSOT::drift(root, "Blank", "1.0.0"), std::nullopt);
    EXPECT_EQ(VersionSSOT::version(root, "Missing"), std::nullopt);

    // Bytes that are not UTF-8 are no text, so no version.
    for (const std::string& bytes : {std::string("1.2.\xff\n"), std::string("\xc3\x28"), std::string("2.0\xe2\x82")}) {
        SCOPED_TRACE(bytes);
        // The samples hold a byte that never occurs in UTF-8, a lead byte without its
        // continuation, and a three-byte character cut after two.
        writeTestFile(root + "/Versions/Binary", bytes);
        EXPECT_EQ(VersionSSOT::version(root, "Binary"), std::nullopt);
        EXPECT_EQ(VersionSSOT::drift(root, "Binary", "1.0.0"), std::nullopt);
    }
}

TEST(VersionSSOTTest, ListsVisibleEntriesInOrder)
{
    TempHome home;
    const std::string root = home.file("mono");
    // A missing Versions folder gives an empty list, not an error.
    EXPECT_TRUE(VersionSSOT::apps(root).empty());
    for (const std::string name : {"zeta", ".DS_Store", "Alpha", "beta", ".hidden"}) {
        writeTestFile(root + "/Versions/" + name, "1.0.0\n");
    }
    // Folders are listed like files; only names that start with a dot are left out.
    PlatformKit::createDirectories(root + "/Versions/folder");
    EXPECT_EQ(VersionSSOT::apps(root), (std::vector<std::string>{"Alpha", "beta", "folder", "zeta"}));
}

TEST(VersionSSOTTest, NamesThatAreNotOneComponentHaveNoFile)
{
    TempHome home;
    const std::string root = home.file("mono/inner");
    writeTestFile(home.file("mono/secret"), "9.9.9\n");
    for (const std::string name : {"", ".", "..", "../secret", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(VersionSSOT::write(root, name, "1.0.0"), PlatformKit::FileError);
        EXPECT_EQ(VersionSSOT::version(root, name), std::nullopt);
        EXPECT_EQ(VersionSSOT::drift(root, name, "9.9.9"), std::nullopt);
    }
    // A refused name must fail before the folder is created, so nothing is left on disk.
    EXPECT_FALSE(PlatformKit::fileExists(root + "/Versions"));
    EXPECT_EQ(PlatformKit::readFile(home.file("mono/secret")), "9.9.9\n");
}

TEST(VersionSSOTTest, WriteFailsWhenTheFolderCannotBeMade)
{
    TempHome home;
    // A plain file takes the place of the folder, so creating it fails and the write must pass
    // that on as an error.
    writeTestFile(home.file("mono/Versions"), "a file where the folder should be");
    EXPECT_THROW(VersionSSOT::write(home.file("mono"), "Vessra", "1.0.0"), PlatformKit::FileError);
}
