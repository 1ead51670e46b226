#pragma once

#include "VarnCoreKit/Credentials.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace VarnCoreKit {

/// A value that cannot be stored in `credentials.env` (it would change the file's lines).
class CredentialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads and writes `credentials.env`, KEY=VALUE lines. Keeps nothing in memory: every
/// load reads the file anew, every save rewrites it whole with mode 0600.
class CredentialStore final {
public:
    /// Far more than the two lines save writes; a larger file is not read.
    static constexpr std::size_t maximumFileBytes = 64 * 1024;

    explicit CredentialStore(std::string file) : m_file(std::move(file)) {}

    [[nodiscard]] const std::string& file() const { return m_file; }

    /// Never throws: a missing file gives empty credentials; an unreadable one the same,
    /// after one warning line. Only a regular file of the user's with one name, not over
    /// maximumFileBytes, is read, also behind the user's own link
    /// (PlatformKit::readOwnRegularFileIfExists).
    [[nodiscard]] Credentials load() const;

    /// Writes both lines atomically, owner-only from the start, holding an exclusive flock
    /// on "<file>.lock" while it writes; behind the user's own link when load reads through
    /// it (PlatformKit::ownFileWritePath). Throws CredentialError for
    /// a value with a line break (nothing written) and PlatformKit::FileError when the
    /// folder or the file cannot be written (the old file stays).
    void save(const std::string& vaultCredentialID, const std::string& baseURL) const;

private:
    std::string m_file{};
};

}  // namespace VarnCoreKit
