#pragma once

#include <stdexcept>
#include <string>

namespace InteropKit {

/// The registry's lock could not be taken (the lock file would not open or lock, or the
/// wait ran out). what() is "registry lock failed: <lock path>".
class RegistryStoreError : public std::runtime_error {
public:
    enum class Kind { lockFailed };

    [[nodiscard]] static RegistryStoreError lockFailed(std::string lockPath);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::string& lockPath() const { return m_lockPath; }
    bool operator==(const RegistryStoreError& other) const
    {
        return m_kind == other.m_kind && m_lockPath == other.m_lockPath;
    }

private:
    RegistryStoreError(Kind kind, std::string lockPath);

    Kind m_kind;
    std::string m_lockPath;
};

}  // namespace InteropKit
