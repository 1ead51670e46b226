/*
 * Runs the built tool as a child process in a prepared environment and holds the help texts its
 * output is compared with. The ToolTest constructor fills env with paths inside the temporary
 * home; setEnv and preload change it, and a later run hands it to the child. expectCases puts run
 * through a table of arguments and expected results.
 */
#include "ToolProcess.h"

#include "DorvaleCore/DorvalePaths.h"

#include "CommandKit/ProcessRun.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace DorvaleCLITest;

// Compared as a whole with the tool's output, so a change to the tool's usage, even in spacing,
// has to be made here as well.
std::string DorvaleCLITest::usageText()
{
    return "dorvale — Dorvale (구매자)\n"
           "\n"
           "Software (사이트 · AS/Varn · api/library):\n"
           "  account [--json]\n"
           "  account sign-in --card <vault-credential-id>\n"
           "    (서버 주소는 제품 상수다. 개발 전환은 환경변수 VARN_BASE_URL)\n"
           "  account sign-out\n"
           "  software list [--json] [--all] [--dev]\n"
           "  software listable [--json] [--dev]\n"
           "  software show <productId> [--json]\n"
           "  software install <productId>\n"
           "  software update <productId>|--all [--dry-run]\n"
           "  software outdated [--json]\n"
           "  software uninstall <productId>\n"
           "  software open <productId>\n"
           "\n"
           "구매자 온보딩:\n"
           "  guide [--json]\n"
           "\n"
           "고객 문의:\n"
           "  support submit --slug S --text T [--consult]\n"
           "  support submit --product-id N --name N --text T [--consult]\n"
           "\n"
           "공통:\n"
           "  status|doctor [--json]\n"
           "  open | open sign-in\n"
           "  capabilities | version | help\n"
           "\n"
           "예시:\n"
           "  dorvale software list --json\n"
           "  dorvale status --json\n";
}

std::string DorvaleCLITest::developerSection()
{
    // Begins with a line feed so that it can follow usageText(), which ends its last line, with a
    // blank line between them.
    return "\n"
           "개발자 (VARN_DEV=1):\n"
           "  fleet list [--json]\n"
           "  fleet install|update|uninstall|open|reveal <id>\n"
           "  fleet update --stale-only [--dry-run] [--json]\n"
           "  validate [--json]\n"
           "  validate install-deps\n";
}

std::string DorvaleCLITest::englishNote()
{
    return "Developer commands (fleet, validate) appear when VARN_DEV=1.\n";
}

std::string DorvaleCLITest::usageOutput()
{
    return usageText() + englishNote();
}

std::string DorvaleCLITest::koreanNote()
{
    return "개발자 명령(fleet, validate)은 VARN_DEV=1 일 때 보입니다.\n";
}

std::string DorvaleCLITest::helpBanner()
{
    return "dorvale — Dorvale\n\nExamples:\n  dorvale status --json\n  dorvale software list --all\n";
}

ToolTest::ToolTest()
{
    std::filesystem::create_directories(home.file("tmp"));
    // Built from nothing rather than from the test's own environment, so settings of the machine's
    // user do not get into the map. The bus address names a path this constructor does not create,
    // which keeps the tool off a real session bus.
    env = {
        {"HOME", home.path()},
        {"PATH", "/usr/bin:/bin"},
        {"TMPDIR", home.file("tmp")},
        {"LANG", "en_US.UTF-8"},
        {"TARKO_APP_STATE_ROOT", home.path()},
        {"XDG_CONFIG_HOME", home.file(".config")},
        {"XDG_DATA_HOME", home.file(".local/share")},
        {"XDG_CACHE_HOME", home.file(".cache")},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-session-bus")},
    };
    // The exception to the closed list: sanitizer options given to the test run are passed on, and
    // those that are not set stay absent.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const auto value = PlatformKit::environmentValue(name)) {
            env[name] = *value;
        }
    }
}

namespace {

// One empty folder for the whole test run, removed when it ends.
const std::string& emptyFolder()
{
    // A function-local static is made on the first call and destroyed at exit, so a run that needs
    // no mount creates no folder.
    static const struct Folder {
        Folder()
        {
            std::string pattern = "/tmp/dorvale-empty-XXXXXX";
            // mkdtemp writes the chosen name over the six X characters in place, so the path is
            // copied only after it succeeds.
            if (::mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("cannot create an empty folder");
            }
            path = pattern;
        }
        ~Folder() { ::rmdir(path.c_str()); }
        std::string path;
    } folder;
    return folder.path;
}

}  // namespace

ToolRun ToolTest::run(const std::vector<std::string>& arguments) const
{
    CommandKit::ProcessRun::Request request;
    request.executable = executable;
    request.arguments = arguments;
    // The tool scans the machine's own applications folder; where the machine has one, the
    // tool sees an empty folder in its place, in a mount namespace of its own, so what
    // another program installed there never reaches a test (and nothing reaches it).
    const std::string machineApplications(DorvaleCore::DorvalePaths::applicationsDirectory);
    struct stat applications {};
    // lstat does not follow links, so a symbolic link at this path does not count as a folder.
    // Mounting needs root; for other users the tool is started directly.
    if (::lstat(machineApplications.c_str(), &applications) == 0 && S_ISDIR(applications.st_mode) && ::geteuid() == 0) {
        const std::string& empty = emptyFolder();
        request.executable = "/usr/bin/unshare";
        // With sh -c the first word after the script becomes $0, here the empty folder, and the
        // rest become "$@". For run({"status"}) the shell mounts and then executes the tool with
        // status. Private propagation keeps the mount from spreading to the machine, && stops the
        // tool from starting if the mount fails, and exec makes the exit status the tool's own.
        request.arguments = {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                             "/usr/bin/mount --bind \"$0\" " + machineApplications + " && exec \"$@\"", empty,
                             executable};
        // Added as separate words, never pasted into the script, so spaces and quotes in an
        // argument reach the tool unchanged.
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    }
    request.environment = env;
    request.timeout = 60;
    const CommandKit::ProcessRun::Outcome outcome = CommandKit::ProcessRun::run(request);
    return {outcome.exitCode, outcome.standardOutput, outcome.standardError};
}

void ToolTest::setEnv(const std::string& name, const std::string& value)
{
    env[name] = value;
}

void ToolTest::preload(const std::string& library)
{
    setEnv("LD_PRELOAD", library);
    const auto sanitizer = PlatformKit::environmentValue("ASAN_OPTIONS");
    // AddressSanitizer refuses to start when another library is loaded ahead of its runtime, as a
    // preload does; this option turns that check off. With detect_leaks=0 in the test's
    // environment the result is detect_leaks=0:verify_asan_link_order=0. The value is read from
    // the process, not from env, so an ASAN_OPTIONS set earlier through setEnv is replaced.
    setEnv("ASAN_OPTIONS", (sanitizer ? *sanitizer + ":" : std::string()) + "verify_asan_link_order=0");
}

void ToolTest::expectCases(const std::vector<ToolCase>& cases) const
{
    for (const ToolCase& expected : cases) {
        // The checks below are not fatal, so one failing case does not stop the rest; this trace
        // tells which command a failure belongs to.
        SCOPED_TRACE("dorvale " + joined(expected.arguments));
        const ToolRun actual = run(expected.arguments);
        EXPECT_EQ(actual.out, expected.out);
        EXPECT_EQ(actual.err, expected.err);
        EXPECT_EQ(actual.status, expected.status);
    }
}

std::string ToolTest::joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        // For reading in failure messages only: {"open", ""} gives open '', but an argument with
        // spaces is not quoted.
        text += (text.empty() ? "" : " ") + (argument.empty() ? "''" : argument);
    }
    return text;
}
