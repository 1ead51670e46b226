/*
 * Checks that property lists and JSON values convert into each other, in the XML and the binary
 * form. writePropertyList() and readPropertyList() work on files, parsePropertyList() on bytes in
 * memory, and readPropertyListText() fetches one text value by its key. Input that cannot be read
 * gives an absent result, while a value that cannot be written throws FileError and leaves the
 * earlier file as it was.
 */
#include "PlatformKit/PropertyList.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlatformKit;

namespace {

// Values picked to break a careless conversion. 9007199254740993 is 2^53 + 1, which a double would
// round to 9007199254740992, so it survives only as an integer. The name has characters that XML
// must escape, and the empty array, object and string must keep their kinds. There is no null,
// since writing one is refused.
nlohmann::json sampleValue()
{
    return nlohmann::json::parse(R"({
        "name": "Dorvale \uD55C\uAE00 & <tags>",
        "count": 42,
        "negative": -7,
        "large": 9007199254740993,
        "ratio": 0.1,
        "pi": 3.141592653589793,
        "enabled": true,
        "disabled": false,
        "list": ["a", 1, 2.5, [], {}],
        "nested": {"inner": {"deep": ["x"]}, "empty": ""}
    })");
}

}  // namespace

TEST(PropertyListTest, RoundTripsInBothFormats)
{
    TestSupport::TempHome home;
    const nlohmann::json value = sampleValue();
    for (const auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
        const bool xml = format == PropertyListFormat::xml;
        SCOPED_TRACE(xml ? "xml" : "binary");
        // The test does not create the out folder, so the write has to.
        const std::string path = home.file(xml ? "out/a.plist" : "out/b.plist");
        writePropertyList(path, value, format);
        const auto bytes = readFile(path);
        ASSERT_TRUE(bytes.has_value());
        // Only the binary form starts with this marker, so the check proves that the requested
        // format was really written.
        EXPECT_EQ(bytes->starts_with("bplist00"), !xml);
        EXPECT_EQ(readPropertyList(path), value);
        // The parser is not told the format; it has to recognise it from the bytes.
        EXPECT_EQ(parsePropertyList(*bytes), value);
    }
    // Top-level arrays and scalars are property lists too.
    writePropertyList(home.file("array.plist"), nlohmann::json::array({1, "two"}));
    EXPECT_EQ(readPropertyList(home.file("array.plist")), nlohmann::json::array({1, "two"}));
}

TEST(PropertyListTest, ReadsHandWrittenInfoPlist)
{
    // TEST_DATA_DIR comes from the build as a string literal.
    const auto info = readPropertyList(std::string(TEST_DATA_DIR) + "/Info.plist");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->at("CFBundleIdentifier"), "net.example.tool");
    EXPECT_EQ(info->at("CFBundleExecutable"), "Tool");
    // A version stays text, while BuildNumber below has to come back as a number.
    EXPECT_EQ(info->at("CFBundleShortVersionString"), "2.4.1");
    EXPECT_EQ(info->at("CFBundleName"), "Tool & Co <\xED\x95\x9C\xEA\xB8\x80>");
    EXPECT_EQ(info->at("LSUIElement"), true);
    EXPECT_EQ(info->at("NSHighResolutionCapable"), false);
    EXPECT_EQ(info->at("BuildNumber"), 1234);
    EXPECT_EQ(info->at("Offset"), -5);
    EXPECT_EQ(info->at("Scale"), 1.5);
    // JSON has no type for dates or raw bytes, so this value and the next are compared as text.
    EXPECT_EQ(info->at("Built"), "2025-03-01T08:15:30Z");
    EXPECT_EQ(info->at("Blob"), "aGVsbG8=");
    EXPECT_EQ(info->at("CFBundleURLTypes"), nlohmann::json::parse(R"([{"CFBundleURLSchemes":["tool"]}])"));
    EXPECT_EQ(info->at("Empty"), "");
}

TEST(PropertyListTest, NonPropertyListsAreAbsent)
{
    TestSupport::TempHome home;
    EXPECT_EQ(readPropertyList(home.file("missing.plist")), std::nullopt);
    // A path that exists but is a folder gives the same absent result as a missing file.
    EXPECT_EQ(readPropertyList(home.path()), std::nullopt);
    // Besides plain wrong content, there is a binary marker with rubbish after it and XML that
    // stops halfway. Recognising the format is therefore not enough; the rest has to parse as
    // well.
    const std::vector<std::string> invalid = {
        "", "not a plist", "{\"json\": true}", "bplist00garbage", "<plist version=\"1.0\"><dict><key>a</key>",
    };
    for (const auto& bytes : invalid) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(parsePropertyList(bytes), std::nullopt);
    }
}

TEST(PropertyListTest, ValueWithNullIsRefusedAndNothingWritten)
{
    TestSupport::TempHome home;
    const std::string path = home.file("prefs.plist");
    // Gives the path good content first, so the check at the end can tell a refused write from one
    // that emptied or replaced the file.
    writePropertyList(path, nlohmann::json{{"kept", 1}});
    EXPECT_THROW(writePropertyList(path, nlohmann::json{{"a", nullptr}}), FileError);
    // The null sits inside an array here, so looking only at the top-level values would miss it.
    EXPECT_THROW(writePropertyList(path, nlohmann::json{{"list", {1, nullptr}}}), FileError);
    EXPECT_EQ(readPropertyList(path), (nlohmann::json{{"kept", 1}}));
}

TEST(PropertyListTest, ReadsOneTextKeyInBothFormats)
{
    TestSupport::TempHome home;
    // The same key also stands in the nested object with "en". Getting "ko" shows that the lookup
    // reads the top level.
    const nlohmann::json value = {{"app.language", "ko"}, {"count", 3}, {"nested", {{"app.language", "en"}}}};
    for (const auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
        SCOPED_TRACE(format == PropertyListFormat::xml ? "xml" : "binary");
        const std::string path = home.file(format == PropertyListFormat::xml ? "x.plist" : "b.plist");
        writePropertyList(path, value, format);
        EXPECT_EQ(readPropertyListText(path, "app.language"), "ko");
        EXPECT_EQ(readPropertyListText(path, "count"), std::nullopt) << "a number is no text";
        EXPECT_EQ(readPropertyListText(path, "absent"), std::nullopt);
    }
    // An array with the key's text followed by a value must not be mistaken for a dictionary
    // entry.
    writePropertyList(home.file("list.plist"), nlohmann::json::array({"app.language", "ko"}));
    EXPECT_EQ(readPropertyListText(home.file("list.plist"), "app.language"), std::nullopt);
    TestSupport::writeTestFile(home.file("junk.plist"), "not a plist");
    // Callers get one absent result for a broken file, a missing file and a folder, with no
    // exception to handle.
    EXPECT_EQ(readPropertyListText(home.file("junk.plist"), "app.language"), std::nullopt);
    EXPECT_EQ(readPropertyListText(home.file("missing.plist"), "app.language"), std::nullopt);
    EXPECT_EQ(readPropertyListText(home.path(), "app.language"), std::nullopt) << "a folder";
}
