// `open sign-in` against the built tool: the sign-in page goes to the xdg-open that PATH
// finds, here a fake that records its arguments and answers with a chosen status.

#include "ToolProcess.h"

#include "DorvaleCore/VarnEndpoint.h"

#include "PlatformKit/FileSystem.h"

#include <filesystem>

using namespace DorvaleCLITest;

namespace {

// Puts a fake xdg-open in the home folder's bin and lets the tool find it through PATH. Tests
// steer the fake with FAKE_OPEN_STATUS and FAKE_OPEN_ERR and read back what it was given with
// takeRecorded().
class OpenSignInTest : public ToolTest {
protected:
    OpenSignInTest()
    {
        // The script appends one line per argument, so a page passed in two pieces would show as
        // two lines. It writes to stderr only when FAKE_OPEN_ERR is not empty, and an unset or
        // empty FAKE_OPEN_STATUS means 0. Mode 0755 lets it be executed.
        TestSupport::writeTestFile(opener(),
                                   "#!/bin/sh\n"
                                   "printf '%s\\n' \"$@\" >> \"$HOME/xdg-open.args\"\n"
                                   "[ -z \"$FAKE_OPEN_ERR\" ] || echo \"$FAKE_OPEN_ERR\" >&2\n"
                                   "exit \"${FAKE_OPEN_STATUS:-0}\"\n",
                                   0755);
        // The first match in PATH wins, so the fake has to stand before the system's folders,
        // which may hold a real xdg-open.
        env["PATH"] = home.file("bin") + ":/usr/bin:/bin";
    }

    [[nodiscard]] std::string opener() const { return home.file("bin/xdg-open"); }

    /// The arguments the fake received since the last call, one per line.
    [[nodiscard]] std::string takeRecorded() const
    {
        const std::string path = home.file("xdg-open.args");
        std::string recorded = PlatformKit::readFile(path).value_or("");
        // Removing the file keeps one case's arguments out of the next. If the opener did not run
        // there is no file: the read gives "" and the removal does nothing.
        std::filesystem::remove(path);
        return recorded;
    }
};

}  // namespace

TEST_F(OpenSignInTest, HandsTheSignInPageToTheDesktopOpener)
{
    const std::string production(DorvaleCore::VarnEndpoint::production());
    // Nothing has to listen on this port, because the fake only records the address.
    const std::string local = "http://127.0.0.1:4/";
    struct Case {
        std::vector<std::string> arguments;
        std::string baseURL;  // VARN_BASE_URL; empty: unset
        std::string openerStatus;
        std::string openerError;
        std::string err;
        std::int32_t status;
        std::string received;
    };
    // Surplus words after "sign-in" are ignored. An opener that exits with 4 makes the tool exit
    // with 1 and quote the page, the opener's path, its status and its message. An unknown option
    // ends with 64 before the opener is started, so nothing is received.
    const std::vector<Case> cases = {
        {{"open", "sign-in"}, "", "0", "", "", 0, production + "\n"},
        {{"open", "sign-in", "now", "please"}, "", "0", "", "", 0, production + "\n"},
        {{"open", "sign-in"}, local, "0", "", "", 0, local + "\n"},
        {{"open", "sign-in"}, "", "4", "no browser",
         "error: " + production + ": " + opener() + " exited with status 4: no browser\n", 1, production + "\n"},
        {{"open", "sign-in", "--json"}, "", "0", "", "error: unknown option(s): --json\n", 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments) + " / " + c.baseURL + " / opener " + c.openerStatus);
        if (c.baseURL.empty()) {
            // The environment carries over from case to case: without the erase, the case after
            // the local one would still get the local address.
            env.erase("VARN_BASE_URL");
        } else {
            env["VARN_BASE_URL"] = c.baseURL;
        }
        env["FAKE_OPEN_STATUS"] = c.openerStatus;
        env["FAKE_OPEN_ERR"] = c.openerError;
        const ToolRun result = run(c.arguments);
        // The usage text is expected on stdout for the usage error alone; a failing opener leaves
        // stdout empty.
        EXPECT_EQ(result.out, c.status == 64 ? usageOutput() : "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(takeRecorded(), c.received);
    }
}
