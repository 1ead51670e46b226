#pragma once

#include "PlatformKit/URLSession.h"
#include "PlatformKit/UniqueFd.h"

#include <cstdint>
#include <string>

namespace VarnCoreKit {

/// A downloaded archive whose name does not say which installed tree it is for
/// ("fennex-<product id>-<UUID>.zip", "host-fennex-<UUID>.zip"). Its install holds an
/// exclusive flock on it for as long as it runs, so a sweep tells a live archive from one
/// that a killed install left behind (whose lock is free); only these exact names are
/// swept. Removed when the value goes.
class HeldArchive final {
public:
    /// Takes over the file a download wrote, with the flock the download still holds on
    /// it (or locks it anew where it holds none), and renames it to `name` in the same
    /// folder. Throws PlatformKit::FileError; the downloaded file is then removed all the
    /// same. A failed removal is one line on standard error: `warning` + the reason.
    HeldArchive(const PlatformKit::DownloadResponse& downloaded, const std::string& name, std::string warning);
    /// A new name for a feed install's archive: "fennex-<product id>-<UUID>.zip".
    [[nodiscard]] static std::string feedArchiveName(std::int64_t productId);
    /// A new name for a host-application replacement's archive: "host-fennex-<UUID>.zip".
    [[nodiscard]] static std::string hostArchiveName();
    ~HeldArchive();
    HeldArchive(const HeldArchive&) = delete;
    HeldArchive& operator=(const HeldArchive&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    /// The downloaded file itself, open for reading as long as the value lives: what is
    /// checked (a signature) and unpacked is read through it, never through path(), so
    /// a name changed meanwhile changes neither.
    [[nodiscard]] int descriptor() const { return m_lock.get(); }

private:
    void renameTo(const std::string& name);

    std::string m_path;
    std::string m_warning;
    PlatformKit::UniqueFd m_lock;
};

}  // namespace VarnCoreKit
