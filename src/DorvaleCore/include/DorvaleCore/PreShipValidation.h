#pragma once

#include "InteropKit/Capabilities.h"

#include <map>
#include <string>
#include <vector>

/// The developer tools that shipping the fleet relies on. Built once, on first use
/// (from any thread), and never changed.
namespace DorvaleCore::PreShipValidation {

/// ordwin, probitt, mendle (required), sentrel, pruvo (optional): what pre-ship
/// validation probes.
[[nodiscard]] const std::vector<InteropKit::Capabilities::Dependency>& toolDependencies();
/// lustrel (required) and quennet (optional), the update publishing pipeline.
[[nodiscard]] const std::vector<InteropKit::Capabilities::Dependency>& updatePipelineDependencies();
/// toolDependencies, then updatePipelineDependencies.
[[nodiscard]] const std::vector<InteropKit::Capabilities::Dependency>& allToolDependencies();
/// Command word → the source folder that the build tool's `ship` takes for it.
[[nodiscard]] const std::map<std::string, std::string>& shipDirsByCLI();

}  // namespace DorvaleCore::PreShipValidation
