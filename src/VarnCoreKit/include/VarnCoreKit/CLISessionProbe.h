#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VarnCoreKit {

/// What one run of a coding assistant's tool gave.
struct CommandOutput {
    std::int32_t exitCode = 0;
    std::string stdout{};
    std::string stderr{};
    bool didTimeOut = false;  ///< the run was cut off by the time limit

    bool operator==(const CommandOutput&) const = default;
};

/// The outside coding assistants whose login the probe checks; in `allCLISessionProviders` order.
enum class CLISessionProvider { codex, claude };

inline constexpr std::array<CLISessionProvider, 2> allCLISessionProviders = {CLISessionProvider::codex,
                                                                              CLISessionProvider::claude};

/// "codex" or "claude", also the provider's id.
[[nodiscard]] std::string_view rawValue(CLISessionProvider provider);
[[nodiscard]] std::optional<CLISessionProvider> cliSessionProviderFromRawValue(std::string_view raw);
[[nodiscard]] std::string_view displayName(CLISessionProvider provider);
[[nodiscard]] std::string_view executableName(CLISessionProvider provider);
[[nodiscard]] std::vector<std::string> statusArguments(CLISessionProvider provider);
[[nodiscard]] std::vector<std::string> loginArguments(CLISessionProvider provider);
/// The executable name and the login arguments joined by single blanks.
[[nodiscard]] std::string loginShellCommand(CLISessionProvider provider);

enum class CLISessionState { unknown, notInstalled, unauthenticated, authenticated };

/// One provider's outcome; identified by its provider.
struct CLISessionStatus {
    CLISessionProvider provider = CLISessionProvider::codex;
    CLISessionState state = CLISessionState::unknown;
    std::optional<std::string> executablePath{};  ///< what `which` found
    std::string message{};                        ///< localized explanation

    bool operator==(const CLISessionStatus&) const = default;
};

/// Tells whether the coding assistants' tools are installed and logged in: each is found
/// with /usr/bin/which, then its own status command decides by its exit code (and, on a
/// failure, by its words). Stateless; any thread; nothing throws.
class CLISessionProbe final {
public:
    /// Runs an executable with arguments.
    using Runner = std::function<CommandOutput(const std::string& executable, const std::vector<std::string>& arguments)>;

    static constexpr double timeLimit = 5;
    static constexpr std::string_view whichPath = "/usr/bin/which";

    /// The default runner: the process runner with a 5-second limit; `didTimeOut` when at
    /// least 5 seconds passed and the exit code is not 0.
    CLISessionProbe();
    explicit CLISessionProbe(Runner runner);

    /// Codex, then Claude, one after the other.
    [[nodiscard]] std::vector<CLISessionStatus> statuses() const;
    [[nodiscard]] CLISessionStatus status(CLISessionProvider provider) const;

    /// True when the output and error (lower-cased) say the user must log in.
    [[nodiscard]] static bool looksUnauthenticated(const CommandOutput& output);

private:
    Runner m_runner;
};

/// Shares one in-flight load among concurrent callers: a caller that arrives while a load
/// runs gets that load's result; the first call after it has finished starts a new one.
/// Nothing is cached beyond the load in flight.
class CLISessionStatusRefresher final {
public:
    using Loader = std::function<std::vector<CLISessionStatus>()>;

    explicit CLISessionStatusRefresher(Loader loader);
    CLISessionStatusRefresher(const CLISessionStatusRefresher&) = delete;
    CLISessionStatusRefresher& operator=(const CLISessionStatusRefresher&) = delete;

    /// The loader's result; the caller that starts a load runs it on its own thread. A
    /// loader's exception reaches every caller of that load.
    [[nodiscard]] std::vector<CLISessionStatus> statuses();

private:
    Loader m_loader;
    std::mutex m_lock;
    std::optional<std::shared_future<std::vector<CLISessionStatus>>> m_inFlight;
};

}  // namespace VarnCoreKit
