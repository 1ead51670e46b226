#pragma once

#include "VarnCoreKit/DownloadError.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

/// What ties a signed release zip to the release its feed offers and to the copy it
/// replaces. A signature vouches for the zip's bytes, not for the feed's words about
/// them: without these checks an old signed zip could be offered as a newer build.
namespace DorvaleCore::FennexReleaseBinding {

/// What an application bundle's Info.plist says about itself.
struct BundleFacts {
    std::string build{};         ///< CFBundleVersion; "" when absent or not text
    std::string shortVersion{};  ///< CFBundleShortVersionString; "" when absent or not text
    /// FXPublicEDKey: absent when none is declared; "" when it is not text (refused as
    /// unusable rather than skipped).
    std::optional<std::string> publicKey{};

    bool operator==(const BundleFacts&) const = default;
};

/// The facts an Info.plist's dictionary gives.
[[nodiscard]] BundleFacts factsOf(const nlohmann::json& info);

/// The facts of the bundle at appPath; absent when its Info.plist cannot be read as a
/// dictionary.
[[nodiscard]] std::optional<BundleFacts> read(const std::string& appPath);

/// The facts of an installed copy about to be replaced. Throws DownloadError
/// (unverifiableInstall) "The installed copy in <where> cannot be judged (<why>), so no
/// update is put over it." when its Info.plist cannot be read, so an update never goes
/// on unchecked for want of a look.
[[nodiscard]] BundleFacts readInstalled(const std::string& appPath, const std::string& where);

/// The refusal (unverifiableInstall) of an installed copy that cannot be judged, for the
/// reason given.
[[nodiscard]] VarnCoreKit::DownloadError cannotJudge(const std::string& where, const std::string& why);

/// Throws DownloadError (versionMismatch) unless the unpacked bundle (absent: none could
/// be read) carries what the feed gives: its build when the feed gives one, its short
/// version when the feed gives one. A feed gives at least one of them for a release.
void requireOffered(const std::optional<BundleFacts>& unpacked, const std::string& offeredBuild,
                    const std::string& offeredShortVersion);

/// Throws DownloadError (olderBuild) when the unpacked bundle is an older build than the
/// installed one (MarketingVersionKit::BuildNumber); the same build reinstalls.
void requireNotOlder(const BundleFacts& unpacked, const BundleFacts& installed);

}  // namespace DorvaleCore::FennexReleaseBinding
