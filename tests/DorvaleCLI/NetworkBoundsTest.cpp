// A store that answers a byte now and then, or more than it announced: the tool ends at
// its deadline or at the announced size, installs nothing and leaves no partial file.

#include "StoreFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URLSession.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Deadlines of minutes run in seconds: the catalogue's, as long as three attempts' idle
// limits, set-up and waits (180 s), becomes 3.6 s, and so does a small bundle's (never
// shorter than its attempts either).
constexpr const char* deadlineScale = "0.02";
constexpr double scaledDeadlineSeconds = 3.6;
const std::string timedOutLine = "error: The store is temporarily unavailable (HTTP 504): 요청 시간 초과 — 네트워크/서버 부하 가능\n";

class NetworkBoundsTest : public StoreToolTest {
protected:
    NetworkBoundsTest() { env[PlatformKit::URLSession::deadlineScaleVariable] = deadlineScale; }

    void signIn() { ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0); }

    /// Every file below the folder (none when it does not exist).
    [[nodiscard]] static std::vector<std::string> filesBelow(const std::string& folder)
    {
        std::vector<std::string> files;
        if (!fs::exists(folder)) {
            return files;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_directory()) {
                files.push_back(entry.path().string());
            }
        }
        return files;
    }

    /// Nothing of product 7 is installed, recorded or left half-downloaded.
    void expectNothingLeft()
    {
        EXPECT_EQ(filesBelow(installFolder()), std::vector<std::string>{});
        EXPECT_EQ(filesBelow(home.file("tmp")), std::vector<std::string>{});
        const std::string record =
            PlatformKit::readFile(home.file("Library/Application Support/Varn/installations.json")).value_or("");
        EXPECT_EQ(record.find("7-tool"), std::string::npos) << record;
    }
};

TEST_F(NetworkBoundsTest, ATricklingStoreEndsTheCommandAtItsDeadline)
{
    const std::string item = serveProduct(7, "Tool", {{"run.sh", std::string(4000, 'x'), true}});
    serveCatalogue({item});
    signIn();
    const std::string catalogue = R"({"items":[)" + item + "]}";

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void()> trickle;
    };
    const std::vector<Case> cases{
        {"catalogue", {"software", "list"},
         [&] {
             server.reply("GET", "/api/library",
                          TestSupport::ScriptedReply{.body = catalogue, .trickle = std::chrono::milliseconds(300)});
         }},
        {"bundle", {"software", "install", "7"},
         [&] {
             serveCatalogue({item});
             const std::string zip = PlatformKit::readFile(home.file("zips/7.zip")).value_or("");
             server.reply("GET", "/api/products/7/bundle",
                          TestSupport::ScriptedReply{.body = zip, .contentType = "application/zip",
                                                     .trickle = std::chrono::milliseconds(300)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.trickle();
        const auto started = Clock::now();
        const ToolRun result = run(c.arguments);
        const std::chrono::duration<double> took = Clock::now() - started;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, timedOutLine);
        // Not before the deadline, and not a whole trickled answer (minutes) later.
        EXPECT_GE(took.count(), scaledDeadlineSeconds - 0.1);
        EXPECT_LT(took.count(), scaledDeadlineSeconds + 15);
        expectNothingLeft();
    }
}

TEST_F(NetworkBoundsTest, ABundlePastItsDeclaredSizeIsCutOffThere)
{
    const std::string item = serveProduct(7, "Tool", {{"run.sh", "#!/bin/sh\n", true}});
    serveCatalogue({item});
    signIn();
    const std::string zip = PlatformKit::readFile(home.file("zips/7.zip")).value_or("");
    // Far more than the size the catalogue gives (plus its margin of 64 KiB).
    server.reply("GET", "/api/products/7/bundle",
                 TestSupport::ScriptedReply{.body = zip + std::string(4 * 1024 * 1024, '\0'),
                                            .contentType = "application/zip"});
    const ToolRun result = run({"software", "install", "7"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: The bundle runs past the " + std::to_string(zip.size())
                              + " bytes the catalogue gives for it.\n");
    EXPECT_EQ(server.requests("/api/products/7/bundle").size(), 1u) << "a bundle too large is not tried again";
    expectNothingLeft();

    // The same bundle at its size installs.
    server.reply("GET", "/api/products/7/bundle", TestSupport::ScriptedReply{.body = zip, .contentType = "application/zip"});
    EXPECT_EQ(run({"software", "install", "7"}).out, "ok install 7\n");
}

}  // namespace
