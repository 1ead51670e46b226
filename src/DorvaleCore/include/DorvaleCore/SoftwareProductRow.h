#pragma once

#include "DorvaleCore/CatalogShelfPolicy.h"
#include "DorvaleCore/NativeFennexHit.h"

#include "VarnCoreKit/LibraryRow.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleCore {

/// One product of the signed-in account as both front ends show it. Its identity is
/// `productId`; equality compares all fields.
struct SoftwareProductRow {
    std::int64_t productId = 0;
    std::string name{};
    std::string summary{};
    std::vector<std::string> platforms{};
    std::optional<std::string> runtime{};
    std::optional<std::string> typeLabel{};
    std::optional<std::string> heroPath{};
    std::optional<std::string> accessSource{};
    bool bundleAvailable = false;
    std::string status{};  ///< "notInstalled", "installed" or "updateAvailable"
    std::optional<std::int64_t> sizeBytes{};
    bool hasInstallGuide = false;
    std::optional<std::string> fennexZipURL{};    ///< zip of a release found in the update feed
    std::optional<std::string> fennexBundleID{};  ///< bundle whose feed offered it
    /// The feed's base64 Ed25519 signature of that zip; in memory only, never in JSON.
    std::optional<std::string> fennexEdSignature{};
    /// The build and marketing version the feed gives that zip ("" when none); in
    /// memory only. A signed zip must carry exactly these.
    std::string fennexBuild{};
    std::string fennexShortVersion{};
    /// The enclosure's length as the feed gives it (absent when it gives none), kept apart
    /// from `sizeBytes`, which may be the store's size of another bundle; in memory only.
    /// It bounds the zip's download.
    std::optional<std::int64_t> fennexLength{};

    /// The store's row with its install status; no feed release.
    [[nodiscard]] static SoftwareProductRow fromLibraryRow(const VarnCoreKit::LibraryRow& row);

    [[nodiscard]] bool installed() const { return status == "installed" || status == "updateAvailable"; }
    [[nodiscard]] bool updateAvailable() const { return status == "updateAvailable"; }
    [[nodiscard]] bool canInstall() const { return bundleAvailable && status == "notInstalled"; }
    [[nodiscard]] bool canUpdate() const { return bundleAvailable && status == "updateAvailable"; }
    [[nodiscard]] bool canUninstall() const { return installed(); }
    [[nodiscard]] bool canOpen() const { return installed(); }

    /// On the consumer shelf: an available bundle and the shelf policy's yes (the policy
    /// file read for this row).
    [[nodiscard]] bool consumerShelfEligible() const;
    /// The same with a policy read once for many rows.
    [[nodiscard]] bool consumerShelfEligible(const CatalogShelfPolicy& policy) const;
    /// The display label of the runtime's kind.
    [[nodiscard]] std::string runtimeLabelKO() const;

    /// Runtime, platforms (", ") and access source, those present and not empty, joined
    /// with " · ".
    [[nodiscard]] std::string requirementsLine() const;

    /// A copy marked with a release found in an update feed: installable, with the feed's
    /// zip, bundle id, signature, build and length, and the feed's size when it gives one.
    /// The install status stays.
    [[nodiscard]] SoftwareProductRow markingFennexAvailable(const NativeFennexReceive::Hit& hit) const;

    /// Absent optional fields are left out.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Throws PlatformKit::JsonDecodeError for a missing or mistyped required key or a
    /// mistyped optional one.
    [[nodiscard]] static SoftwareProductRow fromJson(const nlohmann::json& json);

    bool operator==(const SoftwareProductRow&) const = default;
};

}  // namespace DorvaleCore
