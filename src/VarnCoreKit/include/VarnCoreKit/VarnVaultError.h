#pragma once

#include <stdexcept>
#include <string>

namespace VarnCoreKit {

/// The failure of turning a vault card into the store key; what() is the Korean message.
class VarnVaultError : public std::runtime_error {
public:
    explicit VarnVaultError(const std::string& message) : std::runtime_error(message) {}

    [[nodiscard]] std::string message() const { return what(); }

    bool operator==(const VarnVaultError& other) const { return message() == other.message(); }
};

}  // namespace VarnCoreKit
