// The entry as a real process: help, version, misuse, the developer gate and the
// localized note under the usage text.

#include "ToolProcess.h"

#include "DorvaleCore/DorvaleDeveloperGate.h"

#include "PlatformKit/PropertyList.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace DorvaleCLITest;

namespace {

class EntryTest : public ToolTest {};

std::string hintLine(const std::string& command)
{
    return "error: " + command + ": " + std::string(DorvaleCore::DorvaleDeveloperGate::deniedHint) + "\n";
}

}  // namespace

TEST_F(EntryTest, HelpVersionAndMisuseAnswerExactly)
{
    expectCases({
        {{}, helpBanner() + usageOutput(), "", 0},
        {{"help"}, helpBanner() + usageOutput(), "", 0},
        {{"help", "--json"}, helpBanner() + usageOutput(), "", 0},
        {{"-h"}, usageOutput(), "", 0},
        {{"--help"}, usageOutput(), "", 0},
        {{"status", "--help"}, usageOutput(), "", 0},
        {{"support", "submit", "-h"}, usageOutput(), "", 0},
        {{"nonsense", "--help"}, usageOutput(), "", 0},
        {{"validate", "-h"}, usageOutput(), "", 0},
        {{"--bogus", "--help"}, usageOutput(), "error: unknown option: --bogus\n", 64},
        {{"-x"}, usageOutput(), "error: unknown option: -x\n", 64},
        {{"Status"}, usageOutput(), "error: unknown command: Status\n", 64},
        {{"HELP"}, usageOutput(), "error: unknown command: HELP\n", 64},
        {{"version"}, "dorvale hub-ia-v1\n", "", 0},
        {{"-V"}, "dorvale hub-ia-v1\n", "", 0},
        {{"--version"}, "dorvale hub-ia-v1\n", "", 0},
        {{"version", "extra"}, "dorvale hub-ia-v1\n", "", 0},
        {{"version", "--json"}, usageOutput(), "error: unknown option(s): --json\n", 64},
        {{"version", "-", "x", "--"}, usageOutput(), "error: unknown option(s): -, --\n", 64},
        {{"apps"}, usageOutput(), hintLine("fleet"), 64},
        {{"fleet", "list"}, usageOutput(), hintLine("fleet"), 64},
        {{"validate", "--json"}, usageOutput(), hintLine("validate"), 64},
        {{"open", "elsewhere"}, usageOutput(), "error: open | open sign-in\n", 64},
        {{"open", "--json"}, usageOutput(), "error: unknown option(s): --json\n", 64},
    });
}

TEST_F(EntryTest, DeveloperSwitchAddsTheSectionInAnyLetterCase)
{
    for (const std::string value : {"1", "true", "YES", "On", "tRuE"}) {
        SCOPED_TRACE(value);
        env["VARN_DEV"] = value;
        EXPECT_EQ(run({"-h"}).out, usageText() + developerSection());
    }
    for (const std::string value : {"0", "no", "", " 1", "enabled"}) {
        SCOPED_TRACE(value);
        env["VARN_DEV"] = value;
        EXPECT_EQ(run({"-h"}).out, usageOutput());
    }
}

TEST_F(EntryTest, NoteFollowsTheLanguageSettingThenTheEnvironment)
{
    const std::string preferences = home.file("Library/Preferences/net.kelvane.dorvale.plist");
    struct Case {
        const char* setting;  // nullptr: no preferences file
        const char* lang;
        std::string note;
    };
    const std::vector<Case> cases = {
        {nullptr, "C", englishNote()},
        {nullptr, "ko_KR.UTF-8", koreanNote()},
        {"ko", "C", koreanNote()},
        {"en", "ko_KR.UTF-8", englishNote()},
        {"system", "ko_KR.UTF-8", koreanNote()},
        {"fr", "C", englishNote()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(none)") + " / " + c.lang);
        std::filesystem::remove(preferences);
        if (c.setting) {
            PlatformKit::writePropertyList(preferences, {{"app.language", c.setting}}, PlatformKit::PropertyListFormat::binary);
        }
        env["LANG"] = c.lang;
        const ToolRun result = run({"--help"});
        EXPECT_EQ(result.out, usageText() + c.note);
        EXPECT_EQ(result.status, 0);
    }
}

// A ~/Library that another user could swap or write to is not read from: its language
// setting is not taken, and the note follows the environment. The same folder of the
// user's is read.
TEST_F(EntryTest, TheLanguageSettingIsNotReadFromARefusedLibraryFolder)
{
    const std::string library = home.file("Library");
    PlatformKit::writePropertyList(library + "/Preferences/net.kelvane.dorvale.plist", {{"app.language", "ko"}},
                                   PlatformKit::PropertyListFormat::binary);
    env["LANG"] = "C";
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"the user's", 0755, ::geteuid(), koreanNote()},
        {"open to all", 0777, ::geteuid(), englishNote()},
        {"another user's", 0755, 4242, englishNote()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != ::geteuid() && ::geteuid() != 0) {
            continue;  // only root can give a folder to another user
        }
        ASSERT_EQ(::chmod(library.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(library.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        const ToolRun result = run({"--help"});
        EXPECT_EQ(result.out, usageText() + c.note);
        EXPECT_EQ(result.status, 0);
        ASSERT_EQ(::chown(library.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(library.c_str(), 0755), 0);
    }
}

