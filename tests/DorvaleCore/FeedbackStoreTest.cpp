/*
 * Exercises a feedback store that keeps one JSON file per record in a folder under the user's
 * home. Records go in through add, insert or upsert and come back through show and list, and the
 * tests also read and alter the files directly, because the format is shared with other tools. The
 * file name is the lower-cased id while the id inside is upper-case, so both forms must lead to
 * the same record. Insert refuses an id that exists, upsert merges into it, and list steps over
 * entries it cannot read with a warning on the error stream.
 */
#include "DorvaleCore/FeedbackStore.h"

#include "DorvaleCore/FeedbackStoreError.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SymbolicLink.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace DorvaleCore;
namespace fs = std::filesystem;

// The mask keeps the special bits as well as the permissions, so an unexpected one fails a
// comparison. A path that cannot be examined gives 0, which matches none of the expected modes.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Each test gets a home of its own. The members are built in the order declared: the folder is
// derived from the home and the store from the folder, so they must not be reordered.
class FeedbackStoreTest : public ::testing::Test {
protected:
    template <class Call>
    static FeedbackStoreError storeError(Call call)
    {
        // An exception of another type is not caught here and fails the test by itself. When
        // nothing is thrown, the failure is recorded and a placeholder error returned so that the
        // caller can go on.
        try {
            call();
        } catch (const FeedbackStoreError& error) {
            return error;
        }
        ADD_FAILURE() << "no FeedbackStoreError";
        return FeedbackStoreError::invalidField("none");
    }

    [[nodiscard]] std::vector<std::string> visibleEntries() const
    {
        // A folder that cannot be listed reads as empty, so a test that expects files fails on the
        // comparison.
        return PlatformKit::directoryEntries(folder).value_or(std::vector<std::string>{});
    }

    TestSupport::TempHome home;
    std::string folder = FeedbackStore::defaultDirectory(home.path());
    FeedbackStore store{folder};
};

TEST_F(FeedbackStoreTest, AddWritesTheSharedFileFormat)
{
    EXPECT_EQ(folder, home.file(".kavrel/feedback"));
    // Blanks and line breaks around each field are cut: "  abc-7 " is stored as "abc-7".
    const CustomerFeedback record = store.add("  abc-7 ", "\nhello/world\n", " dorvale");
    EXPECT_EQ(record.slug, "abc-7");
    EXPECT_EQ(record.text, "hello/world");
    EXPECT_EQ(record.source, "dorvale");
    EXPECT_EQ(record.status, FeedbackStatus::new_);

    const std::string lower = PlatformKit::asciiLowercased(record.id);
    EXPECT_NE(lower, record.id) << "the id is upper-case";
    const std::string path = folder + "/" + lower + ".json";
    const auto bytes = PlatformKit::readFile(path);
    ASSERT_TRUE(bytes);
    // Pretty, sorted keys, "/" as it is, no category or sentiment member.
    std::vector<std::size_t> positions;
    // The keys are listed alphabetically. Each position found is collected, and rising positions
    // prove that the file has its members in that order.
    for (const char* key : {"\"featureCandidate\" : false", "\"id\" : \"", "\"slug\" : \"abc-7\"",
                            "\"source\" : \"dorvale\"", "\"status\" : \"new\"", "\"tags\" : [", "\"text\" : \"hello/world\""}) {
        SCOPED_TRACE(key);
        positions.push_back(bytes->find(key));
        EXPECT_NE(positions.back(), std::string::npos) << *bytes;
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << *bytes;
    EXPECT_TRUE(bytes->starts_with("{\n  \"")) << *bytes;
    // Some JSON writers escape a slash as "\/"; the shared format does not.
    EXPECT_EQ(bytes->find("\\/"), std::string::npos);
    EXPECT_EQ(bytes->find("category"), std::string::npos);
    EXPECT_EQ(bytes->find("sentiment"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(*bytes)["id"], record.id);
    // Looking up by the lower-case and by the upper-case id must find the same record.
    EXPECT_EQ(store.show(lower), record);
    EXPECT_EQ(store.show(record.id), record);

    // The file is private to its owner, and so are both folders that add had to create.
    EXPECT_EQ(modeOf(path), 0600U);
    EXPECT_EQ(modeOf(folder), 0700U);
    EXPECT_EQ(modeOf(home.file(".kavrel")), 0700U);
    EXPECT_EQ(visibleEntries(), std::vector<std::string>{lower + ".json"}) << "no temporary file left";
}

TEST_F(FeedbackStoreTest, AnExistingFolderKeepsItsMode)
{
    fs::create_directories(folder);
    // The bits add up to 0750, which differs from the 0700 of a folder the store creates, so a
    // mode reset by the store would show.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    (void)store.add("s", "t", "dorvale");
    EXPECT_EQ(modeOf(folder), 0750U);
}

TEST_F(FeedbackStoreTest, AddNamesTheFirstEmptyField)
{
    struct Case {
        const char* slug;
        const char* text;
        const char* source;
        const char* field;
    };
    // Fields are checked in the order slug, text, source, after trimming. The first case has all
    // three empty and must name the slug; the second has a blank text and an empty source and must
    // name the text.
    for (const Case& c : std::vector<Case>{{"", "", "", "slug"}, {"s", " \n", "", "text"}, {"s", "t", "\t", "source"}}) {
        SCOPED_TRACE(c.field);
        const FeedbackStoreError error = storeError([&] { (void)store.add(c.slug, c.text, c.source); });
        EXPECT_EQ(error, FeedbackStoreError::invalidField(c.field));
        EXPECT_EQ(std::string(error.what()), std::string("Required field is empty: ") + c.field);
    }
    // The checks come before any writing, so a refused record does not even create the folder.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FeedbackStoreTest, InsertNeverOverwrites)
{
    const CustomerFeedback record = store.add("abc-7", "first", "dorvale");
    const std::string path = store.pathOf(record.id);
    const auto before = PlatformKit::readFile(path);
    // Same id, different text: had the second record been written, the bytes compared below would
    // differ.
    CustomerFeedback other = record;
    other.text = "second";
    const FeedbackStoreError error = storeError([&] { store.insert(other); });
    EXPECT_EQ(error.kind(), FeedbackStoreError::Kind::alreadyExists);
    EXPECT_EQ(std::string(error.what()), "Feedback with same ID already exists: " + PlatformKit::asciiLowercased(record.id));
    EXPECT_EQ(PlatformKit::readFile(path), before);
    EXPECT_EQ(visibleEntries().size(), 1U);
}

TEST_F(FeedbackStoreTest, ARecordGivenALowerCaseIdIsWrittenUpperCase)
{
    CustomerFeedback record;
    record.id = "8f14e45f-ceea-467f-a0e6-7c1b2d3a4f5e";
    record.slug = "s";
    record.text = "t";
    record.source = "dorvale";
    // The upper-casing happens on the way to JSON, so it also holds for records that were not made
    // by add.
    EXPECT_EQ(record.toJson()["id"], "8F14E45F-CEEA-467F-A0E6-7C1B2D3A4F5E");
    store.insert(record);
    const auto bytes = PlatformKit::readFile(folder + "/8f14e45f-ceea-467f-a0e6-7c1b2d3a4f5e.json");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(nlohmann::json::parse(*bytes)["id"], "8F14E45F-CEEA-467F-A0E6-7C1B2D3A4F5E");
}

TEST_F(FeedbackStoreTest, RacingCreatorsOfOneIdLeaveOneFileAndOneAlreadyExists)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CustomerFeedback record{PlatformKit::newUuidString(), "slug", "text", "dorvale"};
        // Both threads wait at the latch until the other has arrived, which brings the two inserts
        // as close together as possible.
        std::latch start(2);
        std::array<int, 2> outcome{};  // 1 stored, 2 alreadyExists, 3 other
        std::vector<std::jthread> writers;
        for (int writer = 0; writer < 2; ++writer) {
            writers.emplace_back([&, writer] {
                CustomerFeedback mine = record;
                mine.text = "writer " + std::to_string(writer);
                start.arrive_and_wait();
                try {
                    // Each writer uses its own store object, so the guarantee cannot rest on state
                    // held inside one store; the file system has to decide.
                    FeedbackStore(folder).insert(mine);
                    outcome[writer] = 1;
                } catch (const FeedbackStoreError& error) {
                    outcome[writer] = error.kind() == FeedbackStoreError::Kind::alreadyExists ? 2 : 3;
                } catch (...) {
                    outcome[writer] = 3;
                }
            });
        }
        // Destroying the threads joins them. The outcomes must not be read before that.
        writers.clear();
        // Either writer may win. Sorted, the one permitted result is a stored record (1) and a
        // refusal (2).
        std::sort(outcome.begin(), outcome.end());
        EXPECT_EQ(outcome, (std::array<int, 2>{1, 2}));
    }
    const auto entries = visibleEntries();
    EXPECT_EQ(entries.size(), 20U);
    for (const std::string& name : entries) {
        EXPECT_FALSE(name.starts_with('.')) << "temporary file left: " << name;
    }
}

TEST_F(FeedbackStoreTest, UpsertReplacesTheNineFieldsAndKeepsOtherToolsMembers)
{
    CustomerFeedback record = store.add("abc-7", "first", "dorvale");
    const std::string path = store.pathOf(record.id);
    // The file gets a member the record type does not know and a category the record in memory
    // lacks. The upsert must keep the first and drop the second.
    auto stored = nlohmann::json::parse(*PlatformKit::readFile(path));
    stored["helvikThread"] = "T-9";
    stored["category"] = "bug";
    TestSupport::writeTestFile(path, stored.dump());

    record.text = "second";
    record.tags = {"a/b"};
    record.sentiment = FeedbackSentiment::negative;
    store.upsert(record);
    const auto after = nlohmann::json::parse(*PlatformKit::readFile(path));
    EXPECT_EQ(after["helvikThread"], "T-9") << "another tool's member survives";
    EXPECT_FALSE(after.contains("category")) << "an absent field removes the stored one";
    EXPECT_EQ(after["sentiment"], "neg");
    EXPECT_EQ(store.show(record.id), record);
    EXPECT_EQ(modeOf(path), 0600U);

    // For an id without a file, upsert creates one.
    CustomerFeedback fresh{PlatformKit::newUuidString(), "new", "made by upsert", "tool"};
    store.upsert(fresh);
    EXPECT_EQ(store.show(fresh.id), fresh);
    EXPECT_EQ(visibleEntries().size(), 2U);
}

TEST_F(FeedbackStoreTest, ShowReadsStrictly)
{
    const std::string id = "0A1B2C3D-0000-4000-8000-00000000000A";
    const std::string file = folder + "/" + PlatformKit::asciiLowercased(id) + ".json";
    const FeedbackStoreError missing = storeError([&] { (void)store.show(id); });
    EXPECT_EQ(std::string(missing.what()), "Feedback not found: " + PlatformKit::asciiLowercased(id));

    // The members come without braces so that each case can append to them or cut them short. The
    // id is lower-case although the expected one is upper-case.
    const std::string base = R"("id":"0a1b2c3d-0000-4000-8000-00000000000a","slug":"s","text":"t","source":"x","tags":[],"featureCandidate":false,"status":"new")";
    TestSupport::writeTestFile(file, "{" + base + R"(,"category":null,"other":1})");
    const CustomerFeedback read = store.show(id);
    EXPECT_EQ(read.id, id) << "either case reads, kept upper-case";
    EXPECT_EQ(read.category, std::nullopt) << "null reads as absent";

    // The four texts are an unknown category, a record with most fields missing, one cut off
    // before the tags, and JSON that does not parse. All must give the same error, naming the file
    // without its folder.
    for (const std::string& bad : {"{" + base + R"(,"category":"bugs"})", std::string(R"({"id":"x","slug":"s"})"),
                                   std::string("{") + base.substr(0, base.find(",\"tags\"")) + "}", std::string("[")}) {
        SCOPED_TRACE(bad);
        TestSupport::writeTestFile(file, bad);
        const FeedbackStoreError error = storeError([&] { (void)store.show(id); });
        EXPECT_EQ(std::string(error.what()), "Cannot read feedback JSON: " + PlatformKit::lastPathComponent(file));
    }
}

TEST_F(FeedbackStoreTest, ListFiltersSortsAndSkipsWhatItCannotRead)
{
    EXPECT_TRUE(store.list(std::nullopt, false).empty());
    EXPECT_FALSE(fs::exists(folder)) << "listing creates nothing";

    std::vector<CustomerFeedback> abc;
    for (int index = 0; index < 3; ++index) {
        abc.push_back(store.add("abc-7", "m" + std::to_string(index), "dorvale"));
    }
    // The flag is not a parameter of add, so the record is stored first and then updated.
    CustomerFeedback candidate = store.add("abc-7", "feature", "dorvale");
    candidate.featureCandidate = true;
    store.upsert(candidate);
    abc.push_back(candidate);
    (void)store.add("ABC-7", "other case", "dorvale");
    // Ids are generated, so the order of creation says nothing. The listing sorts by id and the
    // expectation has to do the same.
    std::sort(abc.begin(), abc.end(), [](const auto& a, const auto& b) { return a.id < b.id; });

    // What the listing must step over.
    TestSupport::writeTestFile(folder + "/.0A1B2C3D-0000-4000-8000-00000000000A.tmp", "partial");
    TestSupport::writeTestFile(folder + "/notes.txt", "not a record");
    // The upper-case extension still counts as a record, so this file earns a warning, whereas the
    // hidden file and the text file are passed over silently.
    TestSupport::writeTestFile(folder + "/broken.JSON", "{");
    fs::create_directories(folder + "/x.json");
    TestSupport::writeTestFile(folder + "/gpj.\xE2\x80\xAE\x1b[2Kexe.json", "{");  // a name that would reorder the line

    testing::internal::CaptureStderr();
    // The filter is trimmed like a stored slug, but case counts: the "ABC-7" record stays out.
    EXPECT_EQ(store.list(std::string("  abc-7 "), false), abc);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 3) << warnings;
    EXPECT_NE(warnings.find("warning: skipping feedback entry gpj.\\u202e\\u001b[2Kexe.json: "), std::string::npos)
        << warnings;
    EXPECT_EQ(warnings.find_first_of("\x1b\xE2"), std::string::npos) << "no raw control or override reaches the terminal";
    EXPECT_NE(warnings.find("warning: skipping feedback entry broken.JSON: Cannot read feedback JSON: broken.JSON\n"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("warning: skipping feedback entry x.json: "), std::string::npos) << warnings;

    // The broken entries are still there and warn on each listing, so the output is captured again
    // to keep it out of the test log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.list(std::string("abc-7"), true), std::vector<CustomerFeedback>{candidate});
    // Four "abc-7" records and the "ABC-7" one make five.
    EXPECT_EQ(store.list(std::nullopt, false).size(), 5U);
    EXPECT_TRUE(store.list(std::string(""), false).empty()) << "an empty filter matches only empty slugs";
    (void)testing::internal::GetCapturedStderr();
}

}  // namespace
