#pragma once

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/InstallationStore.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The folders one product may occupy in an install folder, all held at once: the names
/// a change asks for, and every name under which an interrupted change of the product
/// was noted (a rename's install is noted under the new name while the record still has
/// the old one). Taken in name order, so two changes never wait on each other; holding
/// them finishes or drops what the interrupted changes left, so the record may change.
class ProductDestinations final {
public:
    /// Throws DownloadError for a name that would leave the folder, FileError (refused)
    /// for a folder there that another user owns or can write to (PlatformKit::
    /// requireClosedToOthers), and what InstallDestination throws.
    ProductDestinations(InstallationStore& store, const Folder& folder, std::int64_t productId,
                        const std::vector<std::string>& slugs);
    ProductDestinations(const ProductDestinations&) = delete;
    ProductDestinations& operator=(const ProductDestinations&) = delete;

    /// Holds, in `held`, what an install of the product under `slug` takes: that folder
    /// and the one the store records for the product (its earlier name, when the store
    /// renamed it). Holding them can change the record (a killed change is put right), so
    /// they are taken again when it did. Answers the record as it stands once they are
    /// held. Throws DownloadError (unverifiableInstall) when it keeps changing, and what
    /// the constructor throws.
    static std::optional<Installation> holdForInstall(std::optional<ProductDestinations>& held,
                                                      InstallationStore& store, const Folder& folder,
                                                      std::int64_t productId, const std::string& slug);

    /// The held folder of that name; nullptr when it is not held.
    [[nodiscard]] InstallDestination* named(const std::string& slug);

private:
    std::list<InstallDestination> m_held;
};

}  // namespace VarnCoreKit
