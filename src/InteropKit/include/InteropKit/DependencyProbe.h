#pragma once

#include "InteropKit/Capabilities.h"
#include "InteropKit/HostPlatform.h"

#include <optional>
#include <string>
#include <vector>

namespace InteropKit {

/// Checks a manifest's declared dependencies against this host: one finding per
/// dependency. Never fails; a missing tool is a finding, not an error.
struct DependencyProbe {
    struct Finding {
        std::string id;
        std::string kind;
        std::string ref;  ///< as declared, not expanded
        bool required = false;
        bool ok = false;
        std::string status;  ///< "present", "missing", "unchecked" or "unknown-kind"
        std::string detail;  ///< the resolved path when found, else why not

        bool operator==(const Finding&) const = default;
    };

    struct Report {
        std::vector<Finding> findings;

        /// Every required finding is ok (optional ones never count); empty is ok.
        [[nodiscard]] bool ok() const;
        bool operator==(const Report&) const = default;
    };

    std::string pathEnv;  ///< ":"-separated search folders
    std::string homebrewPrefix;

    /// Without `pathEnv`, the process's PATH at this moment ("" when unset).
    explicit DependencyProbe(std::optional<std::string> pathEnv = std::nullopt,
                             std::string homebrewPrefix = std::string(HostPlatform::homebrewPrefix));

    /// One finding per dependency, in input order. Asks the file system on every call.
    [[nodiscard]] Report probe(const std::vector<Capabilities::Dependency>& dependencies) const;

    bool operator==(const DependencyProbe&) const = default;

private:
    [[nodiscard]] Finding probeOne(const Capabilities::Dependency& dependency) const;
    [[nodiscard]] std::optional<std::string> resolveExecutable(const std::string& name) const;
};

}  // namespace InteropKit
