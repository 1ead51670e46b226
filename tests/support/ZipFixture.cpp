/*
 * Builds zip archives for tests and turns folder trees into text that can be compared. makeZip
 * describes the entries as JSON in a file beside the archive and lets a Python script write them
 * in the same order. treeSnapshot and randomText give repeatable results, so tests can compare
 * them directly.
 */
#include "ZipFixture.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string_view>

namespace {

// With -c, sys.argv[0] is "-c", so the archive path is argv[1], the listing argv[2] and the stored
// flag argv[3]. create_system 3 means Unix, which puts the file mode in the upper 16 bits of
// external_attr: 0o120777 is a link, 0o40755 a folder, 0o100000 a regular file. 0x10 is the DOS
// folder flag.
constexpr const char* zipScript = R"(
import json, sys, zipfile
path, stored = sys.argv[1], sys.argv[3] == "1"
with open(sys.argv[2], encoding="utf-8") as listing:
    entries = json.load(listing)
method = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
with zipfile.ZipFile(path, "w", method) as archive:
    for entry in entries:
        info = zipfile.ZipInfo(entry["name"])
        info.create_system = 3
        info.compress_type = method
        if "target" in entry:
            info.external_attr = 0o120777 << 16
            archive.writestr(info, entry["target"])
        elif entry["name"].endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(info, "")
        else:
            info.external_attr = (0o100000 | entry["mode"]) << 16
            archive.writestr(info, entry["contents"])
)";

}  // namespace

void TestSupport::makeZip(const std::string& path, const std::vector<ZipEntry>& entries, bool stored)
{
    PlatformKit::JsonValue list = PlatformKit::JsonValue::array();
    for (const ZipEntry& entry : entries) {
        PlatformKit::JsonValue item = PlatformKit::JsonValue::object();
        item["name"] = entry.name;
        item["contents"] = entry.contents;
        item["mode"] = entry.mode;
        if (entry.symlinkTarget) {
            // The script tests for the key, not its value, so it is added only for links.
            item["target"] = *entry.symlinkTarget;
        }
        list.push_back(item);
    }
    // Through a file: large contents would not fit in the argument list.
    const std::string listing = path + ".entries.json";
    {
        // The block closes the stream, so the listing is complete on disk before Python opens it.
        std::ofstream stream(listing, std::ios::binary | std::ios::trunc);
        stream << PlatformKit::writeJson(list, {.pretty = false});
    }
    CommandKit::ProcessCommandRunner runner;
    const CommandKit::CommandResult result =
        runner.run("/usr/bin/python3", {"-c", zipScript, path, listing, stored ? "1" : "0"}, 60.0);
    // Removed before the assertion, which returns from this function on failure and would leave
    // the listing behind.
    std::filesystem::remove(listing);
    ASSERT_TRUE(result.ok()) << result.stderr;
}

std::string TestSupport::treeSnapshot(const std::string& root)
{
    namespace fs = std::filesystem;
    // A missing root gives a marker that can be compared, where the iterator would throw.
    if (!fs::exists(fs::symlink_status(root))) {
        return "<missing>";
    }
    // The sorted map makes the result independent of the order in which the system lists entries.
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).string();
        // Tested before is_directory, which follows links and would record a link to a folder as
        // "dir".
        if (it->is_symlink()) {
            items[relative] = "link:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            items[relative] = "dir";
        } else {
            std::ifstream stream(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << stream.rdbuf();
            items[relative] = "file:" + bytes.str();
        }
    }
    std::string snapshot;
    for (const auto& [name, value] : items) {
        // A folder a holding a file b with the text hi gives "a=dir" and "a/b=file:hi", each on
        // its own line.
        snapshot += name + "=" + value + "\n";
    }
    return snapshot;
}

std::string TestSupport::randomText(std::size_t size)
{
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The standard fixes this generator's sequence for a given seed, so the same size gives the
    // same text on every platform.
    std::mt19937 random(static_cast<unsigned>(size));
    std::string text(size, ' ');
    for (char& character : text) {
        // The alphabet has 64 characters, which divides the generator's 2^32 values evenly, so
        // each is equally likely.
        character = alphabet[random() % alphabet.size()];
    }
    return text;
}
