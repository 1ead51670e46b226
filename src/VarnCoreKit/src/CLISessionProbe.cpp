/*
 * Finds out whether the supported command line tools are installed and logged in, by running them.
 * A probe first looks up the executable, then runs its status command at the path found and judges
 * the exit code and output. Commands go through a replaceable runner, so the decisions do not
 * depend on real processes. A separate refresher lets callers that ask at the same time share one
 * load.
 */
#include "VarnCoreKit/CLISessionProbe.h"

#include "Localized.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "PlatformKit/Unicode.h"

#include <array>
#include <chrono>

using namespace VarnCoreKit;

namespace {

// Matched as substrings of lowercased output, so each phrase must be lower case; "login" also
// matches inside longer words.
constexpr std::array<std::string_view, 6> unauthenticatedPhrases = {"not logged", "not authenticated", "not signed",
                                                                   "login",      "log in",            "sign in"};

/// The first non-empty line; lines end at every line-break character, not trimmed.
std::optional<std::string> firstNonEmptyLine(const std::string& text)
{
    static constexpr std::array<std::string_view, 7> breaks = {"\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8",
                                                               "\xE2\x80\xA9"};
    std::string line;
    std::size_t index = 0;
    // The index may equal the size, so the end of the text closes a last line that has no break.
    // For "\r\n/bin/x" the two breaks yield empty lines, which are skipped, and "/bin/x" is
    // returned.
    while (index <= text.size()) {
        std::size_t breakLength = 0;
        if (index < text.size()) {
            for (const std::string_view mark : breaks) {
                if (std::string_view(text).substr(index).starts_with(mark)) {
                    breakLength = mark.size();
                    break;
                }
            }
        }
        if (index == text.size() || breakLength > 0) {
            if (!line.empty()) {
                return line;
            }
            index += breakLength > 0 ? breakLength : 1;
            continue;
        }
        line += text[index];
        ++index;
    }
    return std::nullopt;
}

CommandOutput runWithProcessRunner(const std::string& executable, const std::vector<std::string>& arguments)
{
    const auto started = std::chrono::steady_clock::now();
    CommandKit::ProcessCommandRunner runner;
    const CommandKit::CommandResult result = runner.run(executable, arguments, CLISessionProbe::timeLimit);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // The timeout is inferred from the elapsed time, and only for a nonzero exit: a command that
    // succeeds right at the limit still counts as a success.
    return CommandOutput{result.exitCode, result.stdout, result.stderr,
                         elapsed.count() >= CLISessionProbe::timeLimit && result.exitCode != 0};
}

}  // namespace

std::string_view VarnCoreKit::rawValue(CLISessionProvider provider)
{
    switch (provider) {
    case CLISessionProvider::codex:
        return "codex";
    case CLISessionProvider::claude:
        return "claude";
    }
    return "codex";
}

// Compares with rawValue() of each provider, so the two directions cannot drift apart; the match
// is exact, and "Codex" finds nothing.
std::optional<CLISessionProvider> VarnCoreKit::cliSessionProviderFromRawValue(std::string_view raw)
{
    for (const CLISessionProvider provider : allCLISessionProviders) {
        if (rawValue(provider) == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

std::string_view VarnCoreKit::displayName(CLISessionProvider provider)
{
    switch (provider) {
    case CLISessionProvider::codex:
        return "Codex";
    case CLISessionProvider::claude:
        return "Claude Code";
    }
    return "";
}

std::string_view VarnCoreKit::executableName(CLISessionProvider provider)
{
    return rawValue(provider);
}

std::vector<std::string> VarnCoreKit::statusArguments(CLISessionProvider provider)
{
    switch (provider) {
    case CLISessionProvider::codex:
        return {"login", "status"};
    case CLISessionProvider::claude:
        // The empty server map together with the strict flag keeps the tool from loading MCP
        // servers configured elsewhere just to answer a status question.
        return {"--mcp-config", R"({"mcpServers":{}})", "--strict-mcp-config", "auth", "status"};
    }
    return {};
}

std::vector<std::string> VarnCoreKit::loginArguments(CLISessionProvider provider)
{
    switch (provider) {
    case CLISessionProvider::codex:
        return {"login"};
    case CLISessionProvider::claude:
        return {"auth", "login"};
    }
    return {};
}

// Joins the words with spaces and no quoting, giving for example "claude auth login"; an argument
// with a space or shell character would need quoting first.
std::string VarnCoreKit::loginShellCommand(CLISessionProvider provider)
{
    std::string command(executableName(provider));
    for (const std::string& argument : loginArguments(provider)) {
        command += " " + argument;
    }
    return command;
}

CLISessionProbe::CLISessionProbe()
    : m_runner(runWithProcessRunner)
{
}

CLISessionProbe::CLISessionProbe(Runner runner)
    : m_runner(std::move(runner))
{
}

bool CLISessionProbe::looksUnauthenticated(const CommandOutput& output)
{
    // The line break between the streams keeps a phrase from forming out of the end of one and the
    // start of the other.
    const std::string text = PlatformKit::lowercased(output.stdout + "\n" + output.stderr);
    for (const std::string_view phrase : unauthenticatedPhrases) {
        if (text.find(phrase) != std::string::npos) {
            return true;
        }
    }
    return false;
}

CLISessionStatus CLISessionProbe::status(CLISessionProvider provider) const
{
    const std::string name(executableName(provider));
    const CommandOutput which = m_runner(std::string(whichPath), {name});
    // A failed lookup and one that prints nothing are treated alike, as not installed.
    const std::optional<std::string> path = which.exitCode == 0 ? firstNonEmptyLine(which.stdout) : std::nullopt;
    if (!path) {
        return {provider, CLISessionState::notInstalled, std::nullopt, Localized::format("CLISessionProbe.message", {name})};
    }
    const CommandOutput output = m_runner(*path, statusArguments(provider));
    // Checked before the exit code, because a command cut off by the limit also exits nonzero and
    // its partial output proves nothing about the login.
    if (output.didTimeOut) {
        return {provider, CLISessionState::unknown, path, Localized::format("CLISessionProbe.message-2")};
    }
    if (output.exitCode != 0) {
        // The wording is consulted only after a nonzero exit, so a successful status that mentions
        // "login" still counts as authenticated.
        if (looksUnauthenticated(output)) {
            return {provider, CLISessionState::unauthenticated, path, Localized::format("session.msg.login_needed")};
        }
        return {provider, CLISessionState::unknown, path, Localized::format("session.msg.status_unknown")};
    }
    return {provider, CLISessionState::authenticated, path, Localized::format("session.msg.logged_in")};
}

std::vector<CLISessionStatus> CLISessionProbe::statuses() const
{
    std::vector<CLISessionStatus> all;
    for (const CLISessionProvider provider : allCLISessionProviders) {
        all.push_back(status(provider));
    }
    return all;
}

CLISessionStatusRefresher::CLISessionStatusRefresher(Loader loader)
    : m_loader(std::move(loader))
{
}

// The first caller runs the loader and the others wait for its result or exception. Nothing is
// cached: a call after the load has ended starts a new one. The loader must not call this on the
// same object, as it would wait for itself.
std::vector<CLISessionStatus> CLISessionStatusRefresher::statuses()
{
    std::promise<std::vector<CLISessionStatus>> promise;
    std::shared_future<std::vector<CLISessionStatus>> load;
    {
        const std::lock_guard guard(m_lock);
        if (m_inFlight) {
            load = *m_inFlight;
        } else {
            m_inFlight = promise.get_future().share();
        }
    }
    // Valid only for a caller that joined a running load. It waits outside the lock, which the
    // starting caller needs to finish.
    if (load.valid()) {
        return load.get();
    }

    // This caller started the load: run it, hand the outcome to everyone waiting, go idle.
    try {
        promise.set_value(m_loader());
    } catch (...) {
        // Catching everything also ensures the reset below is reached; otherwise later callers
        // would keep getting this failure.
        promise.set_exception(std::current_exception());
    }
    {
        const std::lock_guard guard(m_lock);
        // A promise gives out its future only once, so the starter takes its copy from the shared
        // one before clearing it.
        load = *m_inFlight;
        m_inFlight.reset();
    }
    return load.get();
}
