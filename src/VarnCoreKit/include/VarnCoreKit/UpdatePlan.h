#pragma once

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/Installation.h"

#include <vector>

namespace VarnCoreKit {

/// An installation to update and the registered folder that holds it.
struct UpdateTarget {
    Installation installation{};
    Folder folder{};
    bool operator==(const UpdateTarget&) const = default;
};

/// The installations of an update run, each paired with its folder, in the order given.
struct UpdatePlan {
    std::vector<UpdateTarget> targets{};

    /// Throws DownloadError: "update target folder missing for product <id>" for the first
    /// installation whose folder is not in the list, "no update targets" when there are
    /// none. With two folders of one id, the first counts.
    [[nodiscard]] static UpdatePlan make(const std::vector<Installation>& targets, const std::vector<Folder>& folders);

    bool operator==(const UpdatePlan&) const = default;
};

}  // namespace VarnCoreKit
