#pragma once

#include "VarnCoreKit/InstalledProduct.h"
#include "VarnCoreKit/LibraryItem.h"
#include "VarnCoreKit/LibraryStatus.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The earlier record of installed products, `ledger.json`: one record per product id,
/// unaware of install folders. InstallationStore replaced it and reads it once to migrate;
/// neither program makes a Ledger.
class Ledger final {
public:
    /// Loads the file; a missing file gives an empty ledger silently, an unreadable one an
    /// empty ledger and the store files' warning line. When the file names a product
    /// twice, its last record counts. Never throws.
    explicit Ledger(std::string file);
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    /// `updateAvailable` only when the catalogue and the record both give a digest and the
    /// two differ; `installed` for any other recorded product; else `notInstalled`.
    [[nodiscard]] LibraryStatus status(const LibraryItem& item) const;

    /// Puts the record in place of the product's earlier one and rewrites the file; a file
    /// that does not decode is first copied aside, one that cannot be read is not written.
    /// Throws PlatformKit::FileError; the ledger then holds what the file holds.
    void record(const InstalledProduct& product);

    /// Drops the product's record (none is no error) and rewrites the file.
    /// Throws PlatformKit::FileError; the ledger then holds what the file holds.
    void remove(std::int64_t productId);

    /// Every record, in no particular order.
    [[nodiscard]] std::vector<InstalledProduct> all() const;

private:
    /// The map's records; the caller holds the lock.
    [[nodiscard]] std::vector<InstalledProduct> records() const;
    /// Writes the map while the caller holds the lock; on failure puts `before` back.
    void persistOrRestore(std::map<std::int64_t, InstalledProduct> before);

    const std::string m_file;
    mutable std::mutex m_mutex;
    std::map<std::int64_t, InstalledProduct> m_installed{};
};

}  // namespace VarnCoreKit
