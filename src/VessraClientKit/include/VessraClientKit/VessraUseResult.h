#pragma once

#include <cstdint>
#include <string>

namespace VessraClientKit {

/// The outcome of a command that the vault ran with a card's secret.
struct VessraUseResult {
    std::int32_t exitCode = 0;
    std::string stdout{};
    std::string stderr{};

    [[nodiscard]] bool ok() const { return exitCode == 0; }

    bool operator==(const VessraUseResult&) const = default;
};

}  // namespace VessraClientKit
