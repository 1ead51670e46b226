// A folder flush that fails right after the store file or a note was renamed into place,
// against the real tool: the command stops with one error line, and the install it was
// changing stays as it was, its record naming it.

#include "StoreFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class FolderFlushTest : public StoreToolTest {
protected:
    FolderFlushTest()
    {
        serveCatalogue({serveProduct(7, "Tool", {{"Tool.app/a.txt", "old"}})});
    }

    [[nodiscard]] std::string support() const { return home.file("Library/Application Support/Varn"); }
    [[nodiscard]] std::string product() const { return installFolder() + "/7-tool"; }
    [[nodiscard]] PlatformKit::JsonValue records() const
    {
        return PlatformKit::parseJson(PlatformKit::readFile(support() + "/installations.json").value_or("null"));
    }

    // The tool's next runs fail the flush of the folder a file named `name` is renamed
    // into, after the `at`th such rename.
    void failFlushAfter(const std::string& name, int at)
    {
        preload(FOLDER_FLUSH_FAULT_PATH);
        setEnv("FOLDER_FLUSH_FAULT_NAME", name);
        setEnv("FOLDER_FLUSH_FAULT_AT", std::to_string(at));
        setEnv("FOLDER_FLUSH_FAULT_LOG", faultLog);
        env.erase("FOLDER_FLUSH_FAULT_PUT_BACK");
        fs::remove(faultLog);
    }

    const std::string faultLog = home.file("flush-fault.log");
};

}  // namespace

// Each row fails the support folder's flush after a different file of a change was
// renamed into it: the record, the note that holds the place, and the note that names
// the change's trees. None may end with the old tree gone while a record may name it.
TEST_F(FolderFlushTest, AFailedFlushStopsTheChangeAndKeepsTheOldTreeAndItsRecord)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "7"}).status, 0);
    const PlatformKit::JsonValue installed = records();
    ASSERT_EQ(installed.size(), 1U);
    // The store now offers a newer bundle.
    serveCatalogue({serveProduct(7, "Tool", {{"Tool.app/a.txt", "new"}})});

    struct Case {
        std::string command;
        std::string name;
        int at;
    };
    for (const Case& c : std::vector<Case>{
             {"update", "installations.json", 1},
             {"update", "install-*.pending", 1},
             {"update", "install-*.pending", 2},
             {"uninstall", "installations.json", 1},
             {"uninstall", "install-*.pending", 2},
         }) {
        SCOPED_TRACE(c.command + " failing after " + c.name + " #" + std::to_string(c.at));
        failFlushAfter(c.name, c.at);
        const ToolRun result = run({"software", c.command, "7"});
        const std::string fault = PlatformKit::readFile(faultLog).value_or("");
        ASSERT_EQ(fault.rfind("failed the flush after ", 0), 0U) << "the fault was not reached: " << result.err;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
        EXPECT_EQ(PlatformKit::readFile(product() + "/Tool.app/a.txt"), "old");
        EXPECT_EQ(records(), installed);
        // Nothing of the change is left: no note, no copy, no other tree.
        EXPECT_EQ(names(installFolder()), std::vector<std::string>{"7-tool"});
        for (const std::string& name : names(support())) {
            EXPECT_FALSE(name.ends_with(".pending") || name.find(".tmp-") != std::string::npos) << name;
        }
    }

    // With the disk well again, the update goes through.
    env.erase("LD_PRELOAD");
    const ToolRun updated = run({"software", "update", "7"});
    EXPECT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.out, "ok update 7\n");
    EXPECT_EQ(PlatformKit::readFile(product() + "/Tool.app/a.txt"), "new");
    EXPECT_NE(records(), installed);
}

// The flush after the record's exchange fails, and putting the old record back fails
// too: the record names what the change made, so the tree that goes with it stays. The
// command fails; the next one finishes the change, and record and tree agree throughout.
TEST_F(FolderFlushTest, WhenTheOldRecordCannotGoBackTheTreeFollowsTheRecord)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "7"}).status, 0);
    const PlatformKit::JsonValue installed = records();
    serveCatalogue({serveProduct(7, "Tool", {{"Tool.app/a.txt", "new"}})});

    struct Case {
        std::string command;
        std::optional<std::string> tree;  ///< a.txt as the record says it is; absent: no record, no tree
    };
    for (const Case& c : std::vector<Case>{{"update", "new"}, {"uninstall", std::nullopt}}) {
        SCOPED_TRACE(c.command);
        failFlushAfter("installations.json", 1);
        setEnv("FOLDER_FLUSH_FAULT_PUT_BACK", "1");
        const ToolRun result = run({"software", c.command, "7"});
        ASSERT_EQ(PlatformKit::readFile(faultLog),
                  "failed the flush after installations.json\nfailed the put-back of installations.json\n")
            << result.err;
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;

        const auto agree = [&] {
            EXPECT_EQ(records().size(), c.tree ? 1U : 0U);
            EXPECT_EQ(PlatformKit::readFile(product() + "/Tool.app/a.txt"), c.tree);
        };
        agree();
        if (c.tree) {
            EXPECT_NE(records(), installed);
        }

        env.erase("LD_PRELOAD");
        const ToolRun next = run({"software", "list"});
        EXPECT_EQ(next.status, 0) << next.err;
        agree();
        // Nothing of the change is left: no note, no copy, no other tree.
        EXPECT_EQ(names(installFolder()), c.tree ? std::vector<std::string>{"7-tool"} : std::vector<std::string>{});
        for (const std::string& name : names(support())) {
            EXPECT_FALSE(name.ends_with(".pending") || name.find(".tmp-") != std::string::npos) << name;
        }
    }
}
