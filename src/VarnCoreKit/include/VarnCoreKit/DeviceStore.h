#pragma once

#include "VarnCoreKit/DeviceIdentity.h"

#include <string>

namespace VarnCoreKit {

/// Keeps the device identity in `device.json`, making it on first use.
class DeviceStore final {
public:
    explicit DeviceStore(std::string file) : m_file(std::move(file)) {}

    [[nodiscard]] const std::string& file() const { return m_file; }

    /// The stored identity, or a new one that is stored (a broken file is replaced).
    /// Never throws; problems are warning lines, and an identity that could not be stored
    /// is made anew on the next call.
    [[nodiscard]] DeviceIdentity current() const;

private:
    std::string m_file{};
};

}  // namespace VarnCoreKit
