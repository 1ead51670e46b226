#pragma once

#include <string>

namespace DorvaleCore {

/// An earlier installed version of a fleet application that a rollback can restore.
/// Its identity is `bundlePath`.
struct VarnRollbackVersion {
    std::string version{};
    std::string bundlePath{};
    std::string source{};  ///< where the candidate was found

    bool operator==(const VarnRollbackVersion&) const = default;
};

}  // namespace DorvaleCore
