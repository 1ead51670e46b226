#include "PlatformKit/UserDefaults.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace PlatformKit;

TEST(UserDefaultsTest, LivesInPreferencesFolderOfHome)
{
    TestSupport::TempHome home;
    UserDefaults defaults("net.example.app");
    EXPECT_EQ(defaults.filePath(), home.file("Library/Preferences/net.example.app.plist"));
    EXPECT_EQ(UserDefaults("x", home.file("elsewhere/")).filePath(), home.file("elsewhere/x.plist"));

    defaults.set("language", "ko");
    EXPECT_EQ(readPropertyList(defaults.filePath()), (nlohmann::json{{"language", "ko"}}));
}

TEST(UserDefaultsTest, SetGetAndRemoveByType)
{
    TestSupport::TempHome home;
    UserDefaults defaults(UserDefaults::standardDomain);
    EXPECT_EQ(defaults.value("missing"), std::nullopt);

    defaults.set("name", "Dorvale");
    defaults.set("flag", true);
    defaults.set("zero", 0);
    defaults.set("one", 1);
    defaults.set("two", 2);
    defaults.set("ratio", 0.25);
    defaults.set("list", nlohmann::json::array({"a", "b"}));

    EXPECT_EQ(defaults.string("name"), "Dorvale");
    EXPECT_EQ(defaults.string("flag"), std::nullopt);
    EXPECT_EQ(defaults.boolean("flag"), true);
    EXPECT_EQ(defaults.boolean("zero"), false);
    EXPECT_EQ(defaults.boolean("one"), true);
    EXPECT_EQ(defaults.boolean("two"), std::nullopt);
    EXPECT_EQ(defaults.boolean("name"), std::nullopt);
    EXPECT_EQ(defaults.number("ratio"), 0.25);
    EXPECT_EQ(defaults.number("two"), 2.0);
    EXPECT_EQ(defaults.number("flag"), std::nullopt);
    EXPECT_EQ(defaults.value("list"), nlohmann::json::array({"a", "b"}));

    defaults.set("name", "Other");
    EXPECT_EQ(defaults.string("name"), "Other");
    defaults.remove("name");
    EXPECT_EQ(defaults.value("name"), std::nullopt);
    defaults.remove("never-set");
    defaults.set("flag", nullptr);  // setting nothing removes
    EXPECT_EQ(defaults.value("flag"), std::nullopt);
    EXPECT_EQ(defaults.boolean("one"), true);
}

TEST(UserDefaultsTest, EveryReadSeesOtherWriters)
{
    TestSupport::TempHome home;
    UserDefaults reader("net.example.shared");
    UserDefaults writer("net.example.shared");
    EXPECT_EQ(reader.string("k"), std::nullopt);
    writer.set("k", "v1");
    EXPECT_EQ(reader.string("k"), "v1");
    writer.set("k", "v2");
    EXPECT_EQ(reader.string("k"), "v2");

    // A file replaced by someone else entirely.
    writePropertyList(reader.filePath(), nlohmann::json{{"k", "outside"}}, PropertyListFormat::xml);
    EXPECT_EQ(reader.string("k"), "outside");
}

TEST(UserDefaultsTest, ConcurrentWritersKeepEachOthersKeys)
{
    TestSupport::TempHome home;
    constexpr int writers = 4;
    constexpr int keysEach = 15;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([w] {
            UserDefaults defaults("net.example.race");  // one instance per writer, like separate processes
            for (int k = 0; k < keysEach; ++k) {
                defaults.set("w" + std::to_string(w) + "k" + std::to_string(k), k);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto all = readPropertyList(UserDefaults("net.example.race").filePath());
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), static_cast<std::size_t>(writers * keysEach));
}

TEST(UserDefaultsTest, UnreadableFileReadsAsEmpty)
{
    TestSupport::TempHome home;
    UserDefaults defaults("net.example.broken");
    TestSupport::writeTestFile(defaults.filePath(), "garbage");
    EXPECT_EQ(defaults.value("k"), std::nullopt);
    defaults.set("k", "v");
    EXPECT_EQ(defaults.string("k"), "v");

    writePropertyList(defaults.filePath(), nlohmann::json::array({1}));
    EXPECT_EQ(defaults.value("k"), std::nullopt);
}
