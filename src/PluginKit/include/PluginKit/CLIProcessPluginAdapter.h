#pragma once

#include "PluginKit/AppPlugin.h"
#include "PluginKit/PluginExecutionContext.h"

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace PluginKit {

/// Another tool's command line as a plug-in: each action is one of its sub-commands,
/// the arguments follow it, the context reaches the tool as TENANT_ID and ROOM_ID, and
/// its standard output becomes the result map (an envelope's `result`, a JSON object, or
/// the raw text).
class CLIProcessPluginAdapter final : public AppPlugin {
public:
    /// The time-out of an action run through the plug-in protocol and of reading a
    /// tool's manifest.
    static constexpr double defaultTimeoutSeconds = 30;

    /// An empty `actions` list accepts every action.
    CLIProcessPluginAdapter(std::string id, std::string name, std::string version, std::vector<std::string> actions,
                            std::vector<std::string> dependencies, std::string executablePath);
    CLIProcessPluginAdapter(const CLIProcessPluginAdapter&) = delete;
    CLIProcessPluginAdapter& operator=(const CLIProcessPluginAdapter&) = delete;

    /// Runs `<cliPath> capabilities --json` (environment, standard input and error
    /// inherited) and builds an adapter from the manifest it prints, bare or inside an
    /// envelope: the id is the manifest's `cli`, the actions its command names, the
    /// dependencies its dependency ids; the path stays `cliPath`. The run is bounded like
    /// an action's. Throws CommandKit::LaunchError when the tool cannot be started,
    /// PluginError::executionFailed when it overruns the time-out, and
    /// PlatformKit::JsonDecodeError when its output is no manifest.
    [[nodiscard]] static std::unique_ptr<CLIProcessPluginAdapter> fromCapabilities(
        const std::string& cliPath, double timeoutSeconds = defaultTimeoutSeconds);

    [[nodiscard]] std::string id() const override { return m_id; }
    [[nodiscard]] std::string name() const override { return m_name; }
    [[nodiscard]] std::string version() const override { return m_version; }
    [[nodiscard]] std::vector<std::string> actions() const override { return m_actions; }
    [[nodiscard]] std::vector<std::string> dependencies() const override { return m_dependencies; }
    [[nodiscard]] const std::string& executablePath() const { return m_executablePath; }

    /// `execute` with the current context and the default time-out.
    PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv) override;

    /// Runs `<executablePath> <action> <argv…>` with this process's environment plus the
    /// context's variables. At the time-out, or on a stop request made while the child
    /// runs, the child gets SIGTERM and, one second later, SIGKILL. Throws
    /// PluginError::actionNotFound (action not offered), PluginError::executionFailed
    /// (no executable, launch failure, or an exit status other than 0 — also after a
    /// stop — with "Exit <status>: <stderr>").
    PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv,
                           const PluginExecutionContext& context, double timeoutSeconds,
                           std::stop_token stop = {});

private:
    std::string m_id;
    std::string m_name;
    std::string m_version;
    std::vector<std::string> m_actions;
    std::vector<std::string> m_dependencies;
    std::string m_executablePath;
};

}  // namespace PluginKit
