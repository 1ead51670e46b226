#pragma once

#include "DorvaleCore/ProductRuntimeKind.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DorvaleCore {

/// What opening an installed product did and what the buyer does next.
struct OpenGuidance {
    std::int64_t productId = 0;
    std::string launchPath{};   ///< what was opened: an application bundle or the install folder
    std::string installPath{};  ///< the product's install folder
    bool openedApplication = false;  ///< the launch path is an application bundle (".app")
    ProductRuntimeKind runtimeKind = ProductRuntimeKind::other;
    std::vector<std::string> nextSteps{};  ///< in display order

    bool operator==(const OpenGuidance&) const = default;
};

}  // namespace DorvaleCore
