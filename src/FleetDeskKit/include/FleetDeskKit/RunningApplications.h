#pragma once

#include "FleetDeskKit/ActivationPolicy.h"

#include <optional>
#include <string>

namespace FleetDeskKit {

/// The workspace's view of running applications: the activation policy of the first one
/// whose identifier equals the given one in any letter case; absent when none is known.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    [[nodiscard]] virtual std::optional<ActivationPolicy> activationPolicy(const std::string& bundleId) = 0;
};

/// What this desktop lets a process know: its own presence (the policy slot) and
/// nothing of other applications.
class ThisProcessApplications final : public RunningApplications {
public:
    /// `ownBundleId`: this program's identifier (empty: none, so nothing is known).
    explicit ThisProcessApplications(std::string ownBundleId);
    [[nodiscard]] std::optional<ActivationPolicy> activationPolicy(const std::string& bundleId) override;

private:
    std::string m_ownBundleId;
};

}  // namespace FleetDeskKit
