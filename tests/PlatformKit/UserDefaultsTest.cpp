/*
 * Pins down how UserDefaults keeps settings in a property list file below the home folder, and
 * when it must leave that file alone. The tests act by one route and check by another: a setter
 * against the parsed file, one instance against a second, or a change against the same edit made
 * with libplist. Later tests put something unfit at the file's path or open up its folder, and
 * expect reads to find nothing while changes throw FileError. Each test creates its TempHome
 * before any UserDefaults, because the default file path lies below that home.
 */
#include "PlatformKit/UserDefaults.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include "FifoFeeder.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PlatformKit;

TEST(UserDefaultsTest, LivesInPreferencesFolderOfHome)
{
    TestSupport::TempHome home;
    UserDefaults defaults("net.example.app");
    EXPECT_EQ(defaults.filePath(), home.file("Library/Preferences/net.example.app.plist"));
    // The second argument takes the place of the Preferences folder. It is passed with a trailing
    // slash, which must not end up doubled in the path.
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
    // The integers 0 and 1 also read as booleans, but 2 does not: "zero" gives false, "one" gives
    // true and "two" gives nothing. The reverse does not hold, so the boolean "flag" gives no
    // number below.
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
    // Removing a key that is not there must pass quietly; an exception here would fail the test.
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
    // Reading before the first write matters: an instance that remembered this miss, or later
    // "v1", would fail the expectations that follow.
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
    // The key names differ per writer, such as w2k7, so 4 * 15 = 60 entries must remain. A write
    // based on an out-of-date reading of the file would drop another thread's key and lower the
    // count.
    EXPECT_EQ(all->size(), static_cast<std::size_t>(writers * keysEach));
}

namespace {

// Another tool's domain, with the types a JSON round trip would turn into text.
constexpr const char* otherToolsDomain = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>LastCheck</key>
	<date>2024-03-01T08:15:30Z</date>
	<key>Blob</key>
	<data>AAEC/w==</data>
	<key>Count</key>
	<integer>-42</integer>
	<key>Ratio</key>
	<real>0.5</real>
	<key>Enabled</key>
	<true/>
	<key>Nested</key>
	<dict>
		<key>When</key>
		<date>2001-01-01T00:00:00Z</date>
		<key>List</key>
		<array>
			<string>a</string>
			<data>SGk=</data>
		</array>
	</dict>
	<key>Theme</key>
	<string>dark</string>
</dict>
</plist>
)";

// Lets a unique_ptr own a libplist tree; plist_t is itself a void pointer, hence unique_ptr<void>.
// The deleter is not called for null, so an empty Plist needs no special care.
struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

Plist parsePlist(const std::string& bytes)
{
    // root starts as null, so bytes that yield no tree come back as an empty Plist, which converts
    // to false.
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    return Plist(root);
}

std::string encodePlist(plist_t root, bool binary)
{
    char* raw = nullptr;
    std::uint32_t length = 0;
    if (binary) {
        plist_to_bin(root, &raw, &length);
    } else {
        plist_to_xml(root, &raw, &length);
    }
    // Copied by length, because binary output can contain zero bytes. The buffer that libplist
    // allocated belongs to the caller, so it is freed once the copy exists.
    std::string bytes(raw, length);
    std::free(raw);
    return bytes;
}

}  // namespace

// Makes each change twice, through UserDefaults on the file and directly on a copy of the tree,
// then compares the two as XML. In that text the type of each node is visible, so a date or data
// value that came back as a string would show up as a difference.
TEST(UserDefaultsTest, ChangesOnlyTheOneKeyAndKeepsTypesAndFormat)
{
    struct Change {
        const char* name;
        std::function<void(UserDefaults&)> apply;
        std::function<void(plist_t)> expect;  // the same change, made on the tree itself
    };
    const std::vector<Change> changes = {
        {"add a key", [](UserDefaults& d) { d.set("Added", "new"); },
         [](plist_t root) { plist_dict_set_item(root, "Added", plist_new_string("new")); }},
        {"replace a key", [](UserDefaults& d) { d.set("Theme", 3); },
         [](plist_t root) { plist_dict_set_item(root, "Theme", plist_new_uint(3)); }},
        {"remove a key", [](UserDefaults& d) { d.remove("Blob"); },
         [](plist_t root) { plist_dict_remove_item(root, "Blob"); }},
        {"remove by null", [](UserDefaults& d) { d.set("Count", nullptr); },
         [](plist_t root) { plist_dict_remove_item(root, "Count"); }},
    };
    for (const bool binary : {false, true}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(binary ? "binary / " : "xml / ") + change.name);
            // A new home per round means that each change starts from the unchanged domain, not
            // from the result of the previous one.
            TestSupport::TempHome home;
            UserDefaults defaults("net.example.othertool");
            const Plist original = parsePlist(otherToolsDomain);
            ASSERT_TRUE(original);
            writeFileAtomically(defaults.filePath(), binary ? encodePlist(original.get(), true) : otherToolsDomain);

            change.apply(defaults);

            const std::string written = readFile(defaults.filePath()).value_or("");
            // The format has to be checked on the raw bytes: the comparison below encodes both
            // trees as XML and would hide a switch from binary to XML.
            EXPECT_EQ(plist_is_binary(written.data(), static_cast<std::uint32_t>(written.size())) != 0, binary);
            // plist_copy copies the whole tree, so the expected edit does not reach into the
            // original.
            const Plist expected(plist_copy(original.get()));
            change.expect(expected.get());
            const Plist actual = parsePlist(written);
            ASSERT_TRUE(actual);
            EXPECT_EQ(encodePlist(actual.get(), false), encodePlist(expected.get(), false));
        }
    }
}

// Runs a read, a set and a remove against each broken file. The read gives nothing, while both
// changes must throw and leave the bytes as they were, since saving a fresh dictionary would
// destroy whatever the file still holds.
TEST(UserDefaultsTest, FileThatCannotBeReadOrParsedIsNeverOverwritten)
{
    TestSupport::TempHome home;
    const Plist array = parsePlist("<plist version=\"1.0\"><array><integer>1</integer></array></plist>");
    ASSERT_TRUE(array);
    // The temporary Plist lives until the end of this statement, so the raw pointer from get()
    // stays valid while encodePlist uses it.
    const std::string binaryDomain = encodePlist(parsePlist(otherToolsDomain).get(), true);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a property list", "garbage"},
        {"empty", ""},
        {"cut-off binary", binaryDomain.substr(0, binaryDomain.size() / 2)},
        {"cut-off XML", std::string(otherToolsDomain).substr(0, 200)},
        {"an array, not keys and values", encodePlist(array.get(), false)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UserDefaults defaults("net.example.broken");
        writeFileAtomically(defaults.filePath(), testCase.bytes);
        EXPECT_EQ(defaults.value("k"), std::nullopt) << "reads still find nothing";
        for (const bool removing : {false, true}) {
            try {
                // remove must throw too, although "k" occurs in none of these files as a key: a
                // file that cannot be parsed does not tell whether the key is there. Reaching the
                // next line means that no exception came.
                removing ? defaults.remove("k") : defaults.set("k", "v");
                ADD_FAILURE() << "changed a file it could not parse";
            } catch (const FileError& error) {
                // The message has to name the file, so that whoever sees the error knows which one
                // to look at.
                EXPECT_NE(std::string(error.what()).find(defaults.filePath()), std::string::npos) << error.what();
            }
            EXPECT_EQ(readFile(defaults.filePath()), testCase.bytes) << "byte for byte";
        }
    }

    // Cannot be read at all (EIO, also for root): an error, and the link stays.
    UserDefaults unreadable("net.example.unreadable");
    std::filesystem::create_directories(home.file("Library/Preferences"));
    // A process may open its own /proc/self/mem, but a read from offset 0 hits an address that is
    // not mapped. The failure therefore comes from reading and not from permissions, which root
    // would pass.
    std::filesystem::create_symlink("/proc/self/mem", unreadable.filePath());
    EXPECT_THROW(unreadable.set("k", "v"), FileError);
    EXPECT_EQ(std::filesystem::read_symlink(unreadable.filePath()), "/proc/self/mem");
}

// The preferences folder gets the support folder's verdict: from a ~/Library another user
// could swap or write to (or a Preferences folder of that kind) nothing is read, and a
// change throws the refusal and leaves the file as it is.
TEST(UserDefaultsTest, ARefusedFolderIsNeitherReadNorChanged)
{
    TestSupport::TempHome home;
    UserDefaults defaults(UserDefaults::standardDomain);
    defaults.set("app.language", "ko");
    // The bytes as written while the folder was still accepted; each case compares the file with
    // them after the refused change.
    const std::optional<std::string> stored = readFile(defaults.filePath());
    ASSERT_TRUE(stored);
    struct Case {
        std::string name;
        std::string folder;
        mode_t mode;
        uid_t owner;
    };
    const std::vector<Case> cases = {
        {"~/Library open to all", home.file("Library"), 0777, ::geteuid()},
        {"~/Library/Preferences open to all", home.file("Library/Preferences"), 0777, ::geteuid()},
        {"~/Library of another user's", home.file("Library"), 0755, 4242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != ::geteuid() && ::geteuid() != 0) {
            continue;  // only root can give a folder to another user
        }
        ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
        // A group of -1 tells chown to leave the group alone. In the cases that keep the current
        // owner the call changes nothing, so it also works without root.
        ASSERT_EQ(::chown(c.folder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(defaults.string("app.language"), std::nullopt);
        // The getter above just gives nothing, like a missing key. refusalOf is what tells the two
        // apart, by returning the reason as text.
        const std::optional<std::string> refusal = UserDefaults::refusalOf(home.file("Library/Preferences"));
        EXPECT_TRUE(refusal && refusal->starts_with("Refusing ")) << refusal.value_or("(none)");
        try {
            defaults.set("app.language", "en");
            ADD_FAILURE() << "changed a domain in a refused folder";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::refused) << error.what();
        }
        // readFile does not apply the folder's verdict, so it can show the stored bytes while
        // UserDefaults refuses them.
        EXPECT_EQ(readFile(defaults.filePath()), stored);
        // Owner and mode are put back before the next case, so that each case tests one fault
        // alone. The same instance then reads "ko" again, which shows that a refusal is not
        // remembered.
        ASSERT_EQ(::chown(c.folder.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(c.folder.c_str(), 0755), 0);
        EXPECT_EQ(defaults.string("app.language"), "ko");
        EXPECT_EQ(UserDefaults::refusalOf(home.file("Library/Preferences")), std::nullopt);
    }
    EXPECT_EQ(UserDefaults::refusalOf(home.file("Library/Elsewhere")), std::nullopt) << "nothing there";
}

// The domain file is read as every file of ours is. In its place a FIFO is not waited on
// (a writer waiting there would hand over a setting of its own), a link to a device is
// not read without end, and a file over the bound and another user's file are not read;
// no change is written over any of them. The user's own link to a file of theirs (a
// dotfile manager's) is read, and a change goes behind it, the link staying.
TEST(UserDefaultsTest, TheDomainFileIsReadAsEveryFileOfOursIs)
{
    TestSupport::TempHome home;
    UserDefaults defaults(UserDefaults::standardDomain);
    const std::string path = defaults.filePath();
    const std::string planted = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                "<key>app.language</key><string>ko</string></dict></plist>\n";
    // Neither a FIFO nor a symbolic link can be created in a folder that does not exist, and
    // nothing has been set yet that would have made it.
    std::filesystem::create_directories(home.file("Library/Preferences"));
    // White space may follow the root element, so this is still a well-formed property list and
    // its size is what rules it out: it exceeds the bound by the length of planted.
    const std::string oversize = planted + std::string(UserDefaults::maximumFileBytes, '\n');
    {
        SCOPED_TRACE("a FIFO");
        {
            const TestSupport::FifoFeeder fifo(path, planted);
            EXPECT_EQ(defaults.string("app.language"), std::nullopt);
        }
        {
            // The path must be free before a second feeder takes it; remove simply returns false
            // if nothing is left there.
            std::filesystem::remove(path);
            const TestSupport::FifoFeeder fifo(path, planted);
            EXPECT_THROW(defaults.set("app.language", "en"), FileError);
            // A write that renames a new file into place would have turned the FIFO into a regular
            // file.
            EXPECT_TRUE(std::filesystem::is_fifo(path));
        }
        std::filesystem::remove(path);
    }
    {
        SCOPED_TRACE("the user's own link");
        const std::string kept = home.file("dotfiles/preferences.plist");
        writeFileAtomically(kept, planted, 0600);
        std::filesystem::create_symlink(kept, path);
        EXPECT_EQ(defaults.string("app.language"), "ko");
        defaults.set("showDeveloperTools", true);
        // Renaming a new file over the path would replace the link and leave the linked file
        // without the change. Hence the checks on the link, on its target and on the content
        // behind it, where "app.language" must have survived next to the new key.
        ASSERT_TRUE(std::filesystem::is_symlink(path));
        EXPECT_EQ(std::filesystem::read_symlink(path), kept);
        EXPECT_EQ(readPropertyList(kept), (nlohmann::json{{"app.language", "ko"}, {"showDeveloperTools", true}}));
        EXPECT_EQ(defaults.boolean("showDeveloperTools"), true);
        std::filesystem::remove(path);
    }
    // plant puts the unfit entry at the path; rootOnly marks the case whose chown to another user
    // needs root.
    struct Case {
        std::string name;
        std::function<void()> plant;
        bool rootOnly = false;
    };
    const std::vector<Case> refused = {
        {"a file over the bound", [&] { writeFileAtomically(path, oversize, 0600); }},
        {"another user's file",
         [&] {
             // Mode 0644 lets anybody read the file, so it is the owner and not the permissions
             // that must lead to the refusal.
             writeFileAtomically(path, planted, 0644);
             // A failed ASSERT returns from this lambda and not from the test, so the checks after
             // plant() would still run.
             ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
         },
         true},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && ::geteuid() != 0) {
            continue;  // only root can give a file to another user
        }
        c.plant();
        // symlink_status does not follow links, so the /dev/zero case is seen as a link both
        // before and after the attempts.
        const auto before = std::filesystem::symlink_status(path);
        EXPECT_EQ(defaults.string("app.language"), std::nullopt);
        EXPECT_THROW(defaults.set("app.language", "en"), FileError);
        EXPECT_THROW(defaults.remove("app.language"), FileError);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before.type());
        if (before.type() == std::filesystem::file_type::regular) {
            // Sizes are compared for regular files alone, because file_size would follow the link
            // to the device. The case's name selects the expected size.
            EXPECT_EQ(std::filesystem::file_size(path), c.name == "a file over the bound" ? oversize.size() : planted.size());
        }
        std::filesystem::remove(path);
    }
}
