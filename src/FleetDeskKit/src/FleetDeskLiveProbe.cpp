/*
 * Finds out whether an application shows on the dock now. It runs an external tool and looks for
 * the type in its output; if that settles nothing, it asks the RunningApplications object. Answers
 * are cached by lower-cased identifier until resetCache.
 */
#include "FleetDeskKit/FleetDeskLiveProbe.h"

#include "FleetDeskHookC/HomeCandidates.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

using namespace FleetDeskKit;

namespace {

// A child still running at the deadline is asked to stop, and killed if it will not
// within this grace, so it is always reaped before the probe answers.
constexpr double killGraceSeconds = 0.5;

}  // namespace

// The applications object is held by reference and must outlive the probe.
FleetDeskLiveProbe::FleetDeskLiveProbe(std::string toolPath, RunningApplications& applications)
    : m_toolPath(std::move(toolPath)), m_applications(applications)
{
}

FleetDeskLiveProbe& FleetDeskLiveProbe::shared()
{
    // Declared before the probe that refers to it, so it is also destroyed after it.
    static ThisProcessApplications applications(FleetDeskHookC::mainBundleIdentifier());
    static FleetDeskLiveProbe probe(std::string(defaultToolPath), applications);
    return probe;
}

FleetDeskDockPresence FleetDeskLiveProbe::parsePresence(std::string_view output)
{
    // Tested first, so output that holds both markers counts as hidden.
    if (output.find("type=\"UIElement\"") != std::string_view::npos) {
        return FleetDeskDockPresence::hidden;
    }
    if (output.find("type=\"Foreground\"") != std::string_view::npos) {
        return FleetDeskDockPresence::onDock;
    }
    return FleetDeskDockPresence::unknown;
}

std::string FleetDeskLiveProbe::askTool(const std::string& bundleId) const
{
    CommandKit::ProcessRun::Request request;
    request.executable = m_toolPath;
    request.arguments = {"info", "-app", bundleId};
    request.environment = PlatformKit::currentEnvironment();
    request.timeout = toolDeadlineSeconds;
    request.killAfterTerminate = killGraceSeconds;
    try {
        const CommandKit::ProcessRun::Outcome outcome = CommandKit::ProcessRun::run(request);
        // A run cut off at the deadline may have printed only part of its answer, so its output is
        // dropped. Each failure here becomes an empty text, which parsePresence reads as unknown,
        // so the workspace is asked next.
        if (outcome.terminated || !PlatformKit::isValidUtf8(outcome.standardOutput)) {
            return {};
        }
        return outcome.standardOutput;
    } catch (const CommandKit::LaunchError&) {
        return {};
    }
}

FleetDeskDockPresence FleetDeskLiveProbe::askWorkspace(const std::string& bundleId) const
{
    const std::optional<ActivationPolicy> policy = m_applications.activationPolicy(bundleId);
    // No policy means the application is not known here, which is different from being hidden.
    if (!policy) {
        return FleetDeskDockPresence::unknown;
    }
    switch (*policy) {
    case ActivationPolicy::regular:
        return FleetDeskDockPresence::onDock;
    case ActivationPolicy::accessory:
    case ActivationPolicy::prohibited:
        return FleetDeskDockPresence::hidden;
    }
    return FleetDeskDockPresence::unknown;
}

FleetDeskDockPresence FleetDeskLiveProbe::presence(const std::string& bundleId)
{
    const std::string key = PlatformKit::lowercased(bundleId);
    {
        // The lock covers only the lookup. The tool can take until its deadline, and other callers
        // are not held up meanwhile; two callers may therefore both ask for the same identifier,
        // and the later answer stays.
        std::lock_guard lock(m_mutex);
        if (const auto cached = m_cache.find(key); cached != m_cache.end()) {
            return cached->second;
        }
    }
    FleetDeskDockPresence result = parsePresence(askTool(bundleId));
    if (result == FleetDeskDockPresence::unknown) {
        result = askWorkspace(bundleId);
    }
    std::lock_guard lock(m_mutex);
    // An unknown answer is cached too, so an application started afterwards is noticed only after
    // resetCache.
    m_cache[key] = result;
    return result;
}

void FleetDeskLiveProbe::resetCache()
{
    std::lock_guard lock(m_mutex);
    m_cache.clear();
}
