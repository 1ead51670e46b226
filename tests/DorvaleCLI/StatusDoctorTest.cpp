// status and doctor against the built tool, signed out in a temporary home.

#include "ToolProcess.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

using namespace DorvaleCLITest;

namespace {

class StatusDoctorTest : public ToolTest {};

// Has to stay above statusText, which is built from it at start-up: namespace-scope strings in one
// source file are initialised in the order they are written.
const std::string library = "apps installed=0/3 installable=0 versionUpdates=0 sourceStale=0";
const std::string statusText = "Dorvale phase=hub-ia-v1 account:signed-out " + library +
                               "\n  account:signed-out\n  fleet " + library + "\n";
// Six findings in a fixed order. JsonRecords checks the same report as six issues and expects
// account-session at index 2, so a finding added or moved here changes that test too.
const std::string doctorText =
    "doctor: issues phase=hub-ia-v1\n"
    "  [info] product: Dorvale · phase hub-ia-v1\n"
    "  [info] software-ssot: The store library (dorvale software) is the one place to install and update products.\n"
    "  [warn] account-session: Not signed in to the store. Sign in with: dorvale account sign-in\n"
    "  [info] buyer-path: Buyer path: dorvale software list → install → open\n"
    "  [info] update-pipeline: Store products are updated with: dorvale software update\n"
    "  [info] dev-tools-hint: Developer tools are off (turn on showDeveloperTools in Settings).\n";

}  // namespace

// Covers both ways an extra argument is taken: a stray word is ignored, while an unknown option
// ends with 64, the usage on standard output and the error on standard error.
TEST_F(StatusDoctorTest, TextLinesAndExitStatus)
{
    // Signed out the doctor's report is not ok, and the command still ends with 0.
    expectCases({
        {{"status"}, statusText, "", 0},
        {{"status", "word"}, statusText, "", 0},
        {{"status", "--all"}, usageOutput(), "error: unknown option(s): --all\n", 64},
        {{"doctor"}, doctorText, "", 0},
        {{"diagnose", "anything"}, doctorText, "", 0},
        {{"doctor", "--json", "-x"}, usageOutput(), "error: unknown option(s): -x\n", 64},
    });
}

TEST_F(StatusDoctorTest, JsonRecords)
{
    const ToolRun status = run({"status", "--json"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(status.err, "");
    // Searched in the raw output because parsing would turn \/ into / and drop the space before
    // the colon.
    EXPECT_NE(status.out.find("\"signInURL\" : \"https:\\/\\/"), std::string::npos) << status.out;
    const auto statusJson = nlohmann::json::parse(status.out);
    EXPECT_EQ(statusJson.at("phase"), "hub-ia-v1");
    EXPECT_EQ(statusJson.at("product"), "Dorvale");
    EXPECT_EQ(statusJson.at("account").at("session"), "signedOut");
    EXPECT_EQ(statusJson.at("sections"), nlohmann::json({"account", "apps", "store", "updates"}));
    EXPECT_EQ(statusJson.at("library").at("apps").size(), 3U);
    EXPECT_EQ(statusJson.at("library").at("installedCount"), 0);

    // The report embeds the whole status record, compared here with the one from the earlier run,
    // so the record must hold nothing that changes between two runs.
    for (const char* word : {"doctor", "diagnose"}) {
        SCOPED_TRACE(word);
        const ToolRun doctor = run({word, "--json"});
        ASSERT_EQ(doctor.status, 0) << doctor.err;
        const auto report = nlohmann::json::parse(doctor.out);
        EXPECT_EQ(report.at("ok"), false);
        EXPECT_EQ(report.at("phase"), "hub-ia-v1");
        EXPECT_EQ(report.at("status"), statusJson);
        ASSERT_EQ(report.at("issues").size(), 6U);
        // The JSON library reads a list of pairs that each start with a string as an object, so
        // the order of the three keys does not matter.
        EXPECT_EQ(report.at("issues").at(2),
                  nlohmann::json({{"id", "account-session"},
                                  {"message", "Not signed in to the store. Sign in with: dorvale account sign-in"},
                                  {"severity", "warn"}}));
    }
}

TEST_F(StatusDoctorTest, StatusReadsTheStores)
{
    // A store file that cannot be parsed costs only a warning on standard error; standard output
    // and the exit status match those of an empty home.
    TestSupport::writeTestFile(home.file("Library/Application Support/Varn/folders.json"), "{corrupt");
    const ToolRun status = run({"status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, statusText);
    EXPECT_NE(status.err.find("warning: failed to load folders.json"), std::string::npos) << status.err;
}
