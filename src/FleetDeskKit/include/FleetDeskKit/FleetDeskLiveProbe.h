#pragma once

#include "FleetDeskKit/FleetDeskLive.h"
#include "FleetDeskKit/RunningApplications.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace FleetDeskKit {

/// Asks the application-information tool (`<tool> info -app <id>`) whether an
/// application is shown, falling back to the running applications, and caches each
/// answer by lower-cased identifier until resetCache(). A tool run blocks the calling
/// thread for at most 1.5 seconds; a tool still running then is asked to stop and
/// reaped. Any thread; the tool runs outside the cache's lock.
class FleetDeskLiveProbe final {
public:
    /// The platform's tool; absent on this desktop, so that step ends empty.
    static constexpr std::string_view defaultToolPath = "/usr/bin/lsappinfo";
    static constexpr double toolDeadlineSeconds = 1.5;

    FleetDeskLiveProbe(std::string toolPath, RunningApplications& applications);
    FleetDeskLiveProbe(const FleetDeskLiveProbe&) = delete;
    FleetDeskLiveProbe& operator=(const FleetDeskLiveProbe&) = delete;

    /// The one probe of the process: the default tool over this process's own presence.
    [[nodiscard]] static FleetDeskLiveProbe& shared();

    [[nodiscard]] FleetDeskDockPresence presence(const std::string& bundleId);
    [[nodiscard]] bool isOnDock(const std::string& bundleId) { return presence(bundleId) == FleetDeskDockPresence::onDock; }
    [[nodiscard]] bool isLiveHidden(const std::string& bundleId) { return presence(bundleId) == FleetDeskDockPresence::hidden; }
    [[nodiscard]] bool isUIElement(const std::string& bundleId) { return isLiveHidden(bundleId); }
    void resetCache();

    /// hidden for type="UIElement" (first), onDock for type="Foreground", else unknown.
    [[nodiscard]] static FleetDeskDockPresence parsePresence(std::string_view output);
    [[nodiscard]] static bool parseUIElement(std::string_view output)
    {
        return parsePresence(output) == FleetDeskDockPresence::hidden;
    }

private:
    std::string askTool(const std::string& bundleId) const;
    FleetDeskDockPresence askWorkspace(const std::string& bundleId) const;

    std::string m_toolPath;
    RunningApplications& m_applications;
    std::mutex m_mutex;
    std::map<std::string, FleetDeskDockPresence> m_cache;
};

}  // namespace FleetDeskKit
