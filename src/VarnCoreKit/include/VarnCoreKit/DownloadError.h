#pragma once

#include <stdexcept>
#include <string>

namespace VarnCoreKit {

/// A failed step of installing from a zip; what() is the message, kind() the case, so
/// callers branch without reading the text.
class DownloadError : public std::runtime_error {
public:
    enum class Kind {
        bundleUnavailable,    ///< the catalogue offers no bundle to download
        outsideFolder,        ///< the install directory would leave its folder
        missingDigest,        ///< the catalogue gives no digest to check the bundle against
        digestMismatch,       ///< the downloaded bundle is not the one the catalogue names
        unsafeFolderName,     ///< a slug that is not one plain path component
        zipNotFound,
        listingFailed,        ///< the zip could not be listed (not a zip, unreadable)
        emptyZip,
        unsafeEntry,          ///< an entry name that is absolute or climbs out with ".."
        unpackFailed,         ///< the unpacking tool failed or ran out of time
        unsafeLink,           ///< a symbolic link that is absolute or leads out of the tree
        linkLoop,             ///< a symbolic link that never resolves
        unsafeExtractedPath,  ///< an unpacked item outside the unpacked tree
        unsafeAssetPath,      ///< a product page's asset would be saved outside its folder
        updateTargetMissing,  ///< an installation to update names a folder that is gone
        noUpdateTargets,      ///< nothing to update
        insecureURL,          ///< a zip address that is neither https nor plain http to a loopback host
        badStatus,            ///< the zip's server answered outside 200-299
        bundleNotInArchive,   ///< the zip holds no application with the expected bundle id
        unverifiableInstall,  ///< the installed copy cannot be judged, so no update goes over it
        versionMismatch,      ///< a signed zip holds another build than the one offered
        olderBuild,           ///< a signed zip holds an older build than the installed one
    };

    DownloadError(const std::string& message, Kind kind) : std::runtime_error(message), m_kind(kind) {}

    [[nodiscard]] std::string message() const { return what(); }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

    bool operator==(const DownloadError& other) const
    {
        return m_kind == other.m_kind && message() == other.message();
    }

private:
    Kind m_kind;
};

}  // namespace VarnCoreKit
