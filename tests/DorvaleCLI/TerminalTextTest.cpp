// Store texts and file names written to a terminal: control characters are shown, not
// obeyed; JSON keeps them exact; a suggested command is safe to paste into a shell.

#include "StoreFixture.h"

#include "CommandKit/ProcessRun.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace DorvaleCLITest;

namespace {

// Clears the screen, writes the clipboard (OSC 52), rings, returns to the line start to
// overwrite it with a fake result and steps back: as the catalogue's JSON spells it, as
// decoded, and as the terminal must show it.
const std::string hostileJSON = R"(Evil\u001b[2J\u001b]52;c;cHduZWQ=\u0007\rok install 9\b)";
const std::string hostile = "Evil\x1b[2J\x1b]52;c;cHduZWQ=\x07\rok install 9\b";
const std::string hostileShown = R"(Evil\u001b[2J\u001b]52;c;cHduZWQ=\u0007\u000dok install 9\u0008)";
const std::string vsixName = "x$(touch pwned).vsix";

// The first byte a terminal would act on, other than a line feed or a tab; none: npos.
std::size_t firstControlByte(const std::string& text)
{
    const auto found = std::find_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F;
    });
    return found == text.end() ? std::string::npos : static_cast<std::size_t>(found - text.begin());
}

class TerminalTextTest : public StoreToolTest {
protected:
    TerminalTextTest()
    {
        // No desktop: the opener fails, as in a terminal session.
        TestSupport::writeTestFile(home.file("fakebin/xdg-open"), "#!/bin/sh\nexit 4\n", 0755);
        env["PATH"] = home.file("fakebin") + ":/usr/bin:/bin";
        serveCatalogue({serveProduct(9, hostileJSON, {{vsixName, "package"}}, "vscode-extension")});
    }
};

TEST_F(TerminalTextTest, ControlCharactersAreShownAndJSONStaysExact)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    const ToolRun listed = run({"software", "list", "--all"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(firstControlByte(listed.out), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(hostileShown), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("About " + hostileShown), std::string::npos) << listed.out;

    const ToolRun json = run({"software", "list", "--all", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json rows = PlatformKit::parseJson(json.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().at("name").get<std::string>(), hostile);
    EXPECT_EQ(rows.front().at("summary").get<std::string>(), "About " + hostile);

    // An error line that echoes the user's argument.
    const ToolRun refused = run({"software", "list", "--\x1b]52;c;eA==\x07"});
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(firstControlByte(refused.err), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(R"(error: unknown option(s): --\u001b]52;c;eA==\u0007)"), std::string::npos)
        << refused.err;
}

TEST_F(TerminalTextTest, OneLineFieldsCannotForgeRowsAndMarkdownKeepsItsLines)
{
    // A summary that starts a row of its own and hides a right-to-left override and a
    // zero-width space; a name that would show reversed and look like another.
    serveCatalogue({itemWithoutBundle(10, R"(Pay\u200bpal \u202egnp.exe)",
                                      R"(Fine tool\nok install 10\tdone \u202eevil\u200b end)", "cli"),
                    R"({"product":{"id":11,"name":"Guide","install_assets":[{"platform":"macOS","label":"Mac","path":"g.md"}]}})"});
    server.reply("GET", "/api/products/11/content-assets/g.md",
                 TestSupport::ScriptedReply{.body = "# Steps\n\n1.\trun \xE2\x80\xAE" "it\n"});
    server.reply("GET", "/api/products/11/detail", TestSupport::ScriptedReply{.body = "{}"});
    const ToolRun signedIn = run({"account", "sign-in", "--card", "c1"});
    ASSERT_EQ(signedIn.status, 0) << signedIn.err;

    const ToolRun listed = run({"software", "list", "--all"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\n        Fine tool\\u000aok install 10\\u0009done \\u202eevil\\u200b end\n"),
              std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("  Pay\\u200bpal \\u202egnp.exe\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("\nok install"), std::string::npos) << "no forged row";
    for (const char* hidden : {"\xE2\x80\xAE", "\xE2\x80\x8B", "\t"}) {
        EXPECT_EQ(listed.out.find(hidden), std::string::npos) << listed.out;
    }

    // A Markdown block keeps its lines and tabs; what reorders text is still shown.
    const ToolRun shown = run({"software", "show", "11"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(shown.out.ends_with("--- install ---\n# Steps\n\n1.\trun \\u202eit\n\n")) << shown.out;

    // An argument echoed in an error stays on the error's one line.
    const ToolRun refused = run({"software", "list", "--x\nerror: forged\t\xE2\x80\xAE"});
    EXPECT_EQ(refused.status, 64);
    EXPECT_TRUE(refused.err.starts_with("error: unknown option(s): --x\\u000aerror: forged\\u0009\\u202e\n"))
        << refused.err;
}

TEST_F(TerminalTextTest, CharactersThatDrawAsNothingAreShownInTheList)
{
    // Each hides inside a name or reorders it; none may reach the terminal raw.
    const struct {
        const char* json;      // as the catalogue spells it
        const char* raw;       // its UTF-8
        const char* shown;     // as the list must print it
    } hidden[] = {
        {R"(\u061c)", "\xD8\x9C", R"(\u061c)"},
        {R"(\u00ad)", "\xC2\xAD", R"(\u00ad)"},
        {R"(\u034f)", "\xCD\x8F", R"(\u034f)"},
        {R"(\u115f)", "\xE1\x85\x9F", R"(\u115f)"},
        {R"(\u1160)", "\xE1\x85\xA0", R"(\u1160)"},
        {R"(\u3164)", "\xE3\x85\xA4", R"(\u3164)"},
        {R"(\u180e)", "\xE1\xA0\x8E", R"(\u180e)"},
        {R"(\u2061)", "\xE2\x81\xA1", R"(\u2061)"},
        {R"(\u2064)", "\xE2\x81\xA4", R"(\u2064)"},
        {R"(\ufff9)", "\xEF\xBF\xB9", R"(\ufff9)"},
        {R"(\ufffb)", "\xEF\xBF\xBB", R"(\ufffb)"},
        {R"(\udb40\udc01)", "\xF3\xA0\x80\x81", R"(\U000e0001)"},  // language tag
        {R"(\udb40\udc67)", "\xF3\xA0\x81\xA7", R"(\U000e0067)"},  // tag letter g
        {R"(\udb40\udc7f)", "\xF3\xA0\x81\xBF", R"(\U000e007f)"},  // cancel tag
    };
    std::string name = "Pay";
    std::string shownName = "Pay";
    for (const auto& character : hidden) {
        name += character.json;
        shownName += character.shown;
    }
    name += "pal";
    shownName += "pal";
    serveCatalogue({itemWithoutBundle(12, name, R"(\ud55c\uae00 cafe\u0301 \u2764\ufe0f)", "cli")});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);

    const ToolRun listed = run({"software", "list", "--all"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("  " + shownName + "\n"), std::string::npos) << listed.out;
    for (const auto& character : hidden) {
        SCOPED_TRACE(character.shown);
        EXPECT_EQ(listed.out.find(character.raw), std::string::npos) << listed.out;
    }
    // Hangul, a combining accent and an emoji with its presentation selector stay as they are.
    EXPECT_NE(listed.out.find("\xED\x95\x9C\xEA\xB8\x80 cafe\xCC\x81 \xE2\x9D\xA4\xEF\xB8\x8F\n"), std::string::npos)
        << listed.out;
}

TEST_F(TerminalTextTest, ASuggestedCommandIsSafeToPasteIntoAShell)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "9"}).status, 0);
    const ToolRun opened = run({"software", "open", "9"});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(firstControlByte(opened.out), std::string::npos) << opened.out;
    EXPECT_EQ(firstControlByte(opened.err), std::string::npos) << opened.err;

    const std::string prefix = "  next: Install it: ";
    const std::size_t at = opened.out.find(prefix);
    ASSERT_NE(at, std::string::npos) << opened.out;
    const std::size_t end = opened.out.find('\n', at);
    const std::string command = opened.out.substr(at + prefix.size(), end - at - prefix.size());
    ASSERT_TRUE(command.starts_with("code --install-extension ")) << command;

    // Pasted into sh in an empty folder, with a `code` that notes its arguments.
    const std::string folder = home.file("paste");
    std::filesystem::create_directories(folder);
    TestSupport::writeTestFile(home.file("codebin/code"),
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + home.file("code.args") + "'\n", 0755);
    CommandKit::ProcessRun::Request request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", "cd '" + folder + "' && " + command};
    request.environment = {{"PATH", home.file("codebin") + ":/usr/bin:/bin"}, {"HOME", home.path()}};
    request.timeout = 20;
    const CommandKit::ProcessRun::Outcome pasted = CommandKit::ProcessRun::run(request);
    EXPECT_EQ(pasted.exitCode, 0) << pasted.standardError;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the file name ran nothing";

    const std::string arguments = PlatformKit::readFile(home.file("code.args")).value_or("");
    const std::string package = arguments.substr(arguments.find('\n') + 1, arguments.rfind('\n') - arguments.find('\n') - 1);
    EXPECT_TRUE(arguments.starts_with("--install-extension\n")) << arguments;
    EXPECT_TRUE(package.ends_with("/" + vsixName)) << package;
    EXPECT_EQ(PlatformKit::readFile(package), "package") << "the one argument is the package's path";
}

}  // namespace
