#pragma once

#include "FleetDeskHookC/HomeCandidates.h"

#include "TempHome.h"

#include <string>

/// A temporary home that the kit's readers take as every home candidate, so no test
/// reads the real home folder; the system's candidates come back on destruction.
class FleetDeskTestHome final {
public:
    FleetDeskTestHome();
    ~FleetDeskTestHome();
    FleetDeskTestHome(const FleetDeskTestHome&) = delete;
    FleetDeskTestHome& operator=(const FleetDeskTestHome&) = delete;

    [[nodiscard]] TestSupport::TempHome& temp() { return m_home; }
    [[nodiscard]] std::string file(const std::string& relative) const { return m_home.file(relative); }
    /// <home>/.tarko-app-state/fleet-desk.json
    [[nodiscard]] std::string policyFile() const;

private:
    TestSupport::TempHome m_home;
};
