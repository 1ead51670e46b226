#pragma once

#include "PlatformKit/SymbolicLink.h"  // symbolicLinkDestination, with the other link queries

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace PlatformKit {

enum class FileType { regular, directory, symbolicLink, other };

/// What the file system says of one path, the path itself (a symbolic link is not
/// followed).
struct FileStatus {
    FileType type = FileType::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;  ///< bytes; a link's is the length of its target text
    std::chrono::system_clock::time_point modificationTime;
    std::chrono::system_clock::time_point statusChangeTime;

    bool operator==(const FileStatus&) const = default;
};

/// The status of the path itself; absent when nothing is there or it cannot be examined.
[[nodiscard]] std::optional<FileStatus> linkStatus(const std::string& path);

/// The status of the path itself; throws FileError "<action> <path>: <reason>" when it
/// cannot be had.
[[nodiscard]] FileStatus requireLinkStatus(const std::string& path, const std::string& action);

/// True when this process may write into the path (a folder: create entries in it).
[[nodiscard]] bool isWritable(const std::string& path);

/// The machine's host name; empty when the system gives none.
[[nodiscard]] std::string hostName();

}  // namespace PlatformKit
