#pragma once

#include "DorvaleCore/AppcastFetching.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/URLSession.h"

#include "VarnCoreKit/AppPaths.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The maker's applications in an applications folder whose update feed publishes a newer
/// build. Reads only (once interrupted changes are settled); FennexHostInstall replaces an
/// application.
namespace DorvaleCore::FennexHostOutdated {

/// The bundle-id prefix of every application of the maker.
inline constexpr std::string_view ownedBundlePrefix = "net.kelvane.";

/// One candidate application.
struct Hint {
    std::string name{};            ///< the folder entry, ".app" included
    std::string bundleID{};        ///< CFBundleIdentifier
    std::string appPath{};         ///< the folder joined with `name`
    std::string installedBuild{};  ///< CFBundleVersion; "" when absent
    std::string feedURL{};         ///< FXFeedURL trimmed, else the CDN feed of the bundle id
    /// FXPublicEDKey as FennexReleaseBinding reads it; absent when none is declared.
    std::optional<std::string> publicKey{};

    bool operator==(const Hint&) const = default;
};

/// One application with a newer published build.
struct Finding {
    std::string name{};
    std::string bundleID{};
    std::string appPath{};
    std::string installedBuild{};
    std::string publishedBuild{};
    std::string publishedShort{};
    std::string enclosureURL{};  ///< the release's zip; never empty, https (http to a loopback host)
    /// The release's fennex:edSignature; kept in memory only (not in the JSON form).
    std::optional<std::string> edSignature{};
    /// The enclosure's length as the feed gives it; it bounds the download. In memory only.
    std::optional<std::int64_t> enclosureLength{};
    /// Whether a scan read the application (so for every finding of scan()), and the
    /// FXPublicEDKey it declared then (absent: none). An application gone by the time the
    /// finding is applied is judged by that reading; without one it cannot be judged. In
    /// memory only.
    bool scanned = false;
    std::optional<std::string> scannedPublicKey{};

    /// The seven text keys, all written.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All seven keys required as text. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Finding fromJson(const nlohmann::json& json);

    bool operator==(const Finding&) const = default;
};

/// The ".app" entries of the folder (not recursive) in plain text order of their names,
/// whose Info.plist is a dictionary, that are not iPhone or iPad applications, and whose
/// bundle id begins with `ownedPrefix` (case-sensitive). Empty when the folder cannot be
/// listed; never fails.
[[nodiscard]] std::vector<Hint> hints(const std::string& applicationsFolder, std::string_view ownedPrefix);

/// The finding of one feed's answer: a 2xx HTTP response, a newest release with a
/// loadable enclosure URL (https, or plain http to a loopback host) and a build newer
/// than the installed one; absent otherwise. It carries the enclosure's length and what
/// the hint read of the application's key.
[[nodiscard]] std::optional<Finding> evaluate(const Hint& hint, std::string_view appcast,
                                              const std::optional<PlatformKit::HTTPURLResponse>& response);

/// MarketingVersionKit::BuildNumber::isNewer.
[[nodiscard]] bool publishedIsNewer(std::string_view published, std::string_view installed);

/// The findings of every owned application of the folder, every feed fetched at once,
/// sorted by name. First every interrupted change of ours noted in `supportFolder` is
/// finished or undone (VarnCoreKit::PendingChanges), so an application a killed
/// replacement left moved aside is seen again; a folder refused there goes to
/// `refusedFolders` when given, else its line to standard error (PendingChanges::settle).
/// A feed that cannot be fetched or offers nothing newer is dropped without a message;
/// never fails.
[[nodiscard]] std::vector<Finding> scan(const std::string& applicationsFolder,
                                        const NativeFennexReceive::AppcastFetching& fetcher,
                                        const std::string& supportFolder = VarnCoreKit::AppPaths::support(),
                                        std::vector<PlatformKit::FileError::Refusal>* refusedFolders = nullptr);

}  // namespace DorvaleCore::FennexHostOutdated
