// State files that are not regular files: the tool reads them as unreadable, with one
// warning line, instead of waiting on a FIFO or reading a device without end.

#include "StoreFixture.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

class StateFilesTest : public StoreToolTest {};

TEST_F(StateFilesTest, AFifoOrADeviceInPlaceOfAStoreFileIsReadAsUnreadable)
{
    serveCatalogue({itemWithoutBundle(333, "Gamma", "Web", "web-app")});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    const std::string support = home.file("Library/Application Support/Varn");
    // What the same command takes with sound files: the time a slow machine needs.
    ASSERT_EQ(run({"software", "list", "--all"}).status, 0);
    const auto baselineStart = Clock::now();
    const ToolRun baseline = run({"software", "list", "--all"});
    const auto baselineTook = Clock::now() - baselineStart;
    ASSERT_EQ(baseline.status, 0) << baseline.err;

    struct Kind {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Kind kinds[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    };
    for (const std::string file : {"installations.json", "folders.json"}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(file + " as a " + kind.name);
            const std::string path = support + "/" + file;
            fs::remove(path);
            kind.make(path);
            const auto started = Clock::now();
            const ToolRun result = run({"software", "list", "--all"});
            const auto took = Clock::now() - started;
            // A FIFO would hold the run until it is killed (60 s), /dev/zero until memory
            // ran out; a loaded machine may still make one run much slower than another.
            EXPECT_LT(took, 2 * baselineTook + std::chrono::seconds(1)) << "it did not wait on the file";
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, baseline.out);
            EXPECT_NE(result.err.find("warning: failed to load " + file + ": "), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
            fs::remove(path);
        }
    }
}

}  // namespace
