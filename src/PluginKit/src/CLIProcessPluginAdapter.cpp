#include "PluginKit/CLIProcessPluginAdapter.h"

#include "PluginKit/PluginError.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ProcessRun.h"
#include "InteropKit/Capabilities.h"
#include "InteropKit/Envelope.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace PluginKit;

namespace {

// After the tool's exit, its pipes may take this long to close: a process it left behind
// that holds them cannot keep the call waiting longer.
constexpr double pipeGraceAfterExit = 2;

// The run of a tool: the given environment, this program's standard input (and standard
// error unless captured). A NaN time-out ends the tool at once rather than never.
CommandKit::ProcessRun::Outcome runTool(const std::string& executable, std::vector<std::string> arguments,
                                        PlatformKit::EnvironmentMap environment, bool captureStandardError,
                                        double timeoutSeconds, std::stop_token stop)
{
    return CommandKit::ProcessRun::run({
        .executable = executable,
        .arguments = std::move(arguments),
        .environment = std::move(environment),
        .inheritStandardInput = true,
        .captureStandardError = captureStandardError,
        .timeout = std::isnan(timeoutSeconds) ? 0 : timeoutSeconds,
        .stop = std::move(stop),
        .pipeGraceAfterExit = pipeGraceAfterExit,
    });
}

// The platform's text of a value: a string is itself, anything else its JSON.
std::string describe(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

PluginValueMap interpretOutput(const std::string& output)
{
    try {
        nlohmann::json result = InteropKit::Envelope::parseObject(output);
        if (result.is_object()) {
            return std::move(result.get_ref<nlohmann::json::object_t&>());
        }
        return PluginValueMap{{"status", "ok"}, {"rawResult", describe(result)}};
    } catch (const std::exception&) {
        // Not a successful envelope; a plain object (even a failed envelope) is the answer.
    }
    if (std::optional<nlohmann::json> json = PlatformKit::parseJsonIfValid(output); json && json->is_object()) {
        return std::move(json->get_ref<nlohmann::json::object_t&>());
    }
    const std::string text = PlatformKit::isValidUtf8(output) ? PlatformKit::trimWhitespaceAndNewlines(output) : std::string();
    return PluginValueMap{{"status", "ok"}, {"rawOutput", text}};
}

InteropKit::Capabilities decodeManifest(const std::string& output)
{
    try {
        return InteropKit::Capabilities::fromJson(InteropKit::Envelope::parseObject(output));
    } catch (const std::exception&) {
        // Not a manifest inside an envelope; the bare output is tried next.
    }
    return InteropKit::Capabilities::fromJson(PlatformKit::parseJson(output));
}

}  // namespace

CLIProcessPluginAdapter::CLIProcessPluginAdapter(std::string id, std::string name, std::string version,
                                                 std::vector<std::string> actions,
                                                 std::vector<std::string> dependencies, std::string executablePath)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_version(std::move(version))
    , m_actions(std::move(actions))
    , m_dependencies(std::move(dependencies))
    , m_executablePath(std::move(executablePath))
{
}

std::unique_ptr<CLIProcessPluginAdapter> CLIProcessPluginAdapter::fromCapabilities(const std::string& cliPath,
                                                                                   double timeoutSeconds)
{
    // Bounded like an action: a tool that hangs here must not hang its caller.
    const CommandKit::ProcessRun::Outcome run =
        runTool(cliPath, {"capabilities", "--json"}, PlatformKit::currentEnvironment(), false, timeoutSeconds, {});
    if (run.terminated) {
        throw PluginError::executionFailed(cliPath, "시간 초과: capabilities --json");
    }
    const InteropKit::Capabilities manifest = decodeManifest(run.standardOutput);

    std::vector<std::string> actions;
    for (const InteropKit::Capabilities::Command& command : manifest.commands) {
        actions.push_back(command.name);
    }
    std::vector<std::string> dependencies;
    for (const InteropKit::Capabilities::Dependency& dependency : manifest.depends) {
        dependencies.push_back(dependency.id);
    }
    return std::make_unique<CLIProcessPluginAdapter>(manifest.cli, manifest.name, manifest.version, std::move(actions),
                                                     std::move(dependencies), cliPath);
}

PluginValueMap CLIProcessPluginAdapter::execute(const std::string& action, const std::vector<std::string>& argv)
{
    return execute(action, argv, PluginExecutionContext::current(), defaultTimeoutSeconds);
}

PluginValueMap CLIProcessPluginAdapter::execute(const std::string& action, const std::vector<std::string>& argv,
                                                const PluginExecutionContext& context, double timeoutSeconds,
                                                std::stop_token stop)
{
    if (!m_actions.empty() && std::find(m_actions.begin(), m_actions.end(), action) == m_actions.end()) {
        throw PluginError::actionNotFound(action, m_id);
    }
    if (!PlatformKit::fileExists(m_executablePath)) {
        throw PluginError::executionFailed(m_id, "실행 바이너리가 존재하지 않습니다: " + m_executablePath);
    }

    std::vector<std::string> arguments{action};
    arguments.insert(arguments.end(), argv.begin(), argv.end());
    // A caller already cancelled at the start still gets its run; only a stop requested
    // while the tool runs ends it early.
    if (stop.stop_requested()) {
        stop = {};
    }
    CommandKit::ProcessRun::Outcome run;
    try {
        run = runTool(m_executablePath, std::move(arguments),
                      context.makeEnvironment(PlatformKit::currentEnvironment()), true, timeoutSeconds, std::move(stop));
    } catch (const CommandKit::LaunchError& error) {
        throw PluginError::executionFailed(m_id, std::string("프로세스 실행 실패: ") + error.what());
    }
    if (run.exitCode != 0) {
        const std::string standardError = PlatformKit::isValidUtf8(run.standardError) ? run.standardError : std::string();
        throw PluginError::executionFailed(m_id, "Exit " + std::to_string(run.exitCode) + ": " + standardError);
    }
    return interpretOutput(run.standardOutput);
}
