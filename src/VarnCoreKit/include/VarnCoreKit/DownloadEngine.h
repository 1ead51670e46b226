#pragma once

#include "CommandKit/CommandRunning.h"

#include <string>

namespace VarnCoreKit {

/// The file steps of installing from a zip: the SHA-256 digest of a downloaded file, and a
/// safe unpack into a destination folder that replaces the old content only after the new
/// content has been fully unpacked and checked. Knows nothing of products or the network;
/// never moves or deletes the zip.
class DownloadEngine final {
public:
    /// Runs /usr/bin/unzip through a ProcessCommandRunner.
    DownloadEngine() = default;
    /// Runs /usr/bin/unzip through the given runner (which must outlive the engine).
    explicit DownloadEngine(CommandKit::CommandRunning& runner) : m_runner(&runner) {}

    /// Each of the two unzip runs is stopped after this many seconds.
    static constexpr double unzipTimeout = 30;

    /// 64 lower-case hex digits. Reads the file in chunks, so memory does not grow with
    /// its size. Throws PlatformKit::FileError when the file cannot be read.
    [[nodiscard]] std::string sha256Hex(const std::string& file) const;

    /// On return the destination holds exactly the zip's content. Entries that are
    /// absolute or have a ".." component, and unpacked items or symbolic links that lead
    /// outside the unpacked tree, are refused. Unpacks into ".unzip-<UUID>" beside the
    /// destination, moves the old destination aside to ".backup-<name>-<UUID>", moves the
    /// new tree in and deletes the backup. Throws DownloadError or PlatformKit::FileError;
    /// after any failure the destination holds what it held before.
    void unzip(const std::string& zip, const std::string& destination) const;

private:
    [[nodiscard]] CommandKit::CommandResult runUnzipTool(const std::vector<std::string>& arguments) const;
    void validateZipEntries(const std::string& zip) const;
    void runUnzip(const std::string& zip, const std::string& staging) const;

    CommandKit::CommandRunning* m_runner = nullptr;
};

}  // namespace VarnCoreKit
