#pragma once

#include <cstdint>
#include <optional>

namespace VarnCoreKit {

/// The bounds of every download of a release archive, a store bundle or a feed's
/// enclosure: a server that sends more than it announced, or a byte now and then, cannot
/// fill the disk or hold a command for good.
namespace DownloadBounds {

/// Bytes a download may run past the size its catalogue or feed declares.
inline constexpr std::int64_t sizeMarginBytes = 64 * 1024;
/// The largest download when no size is declared.
inline constexpr std::int64_t undeclaredMaximumBytes = 4LL * 1024 * 1024 * 1024;
/// A download may take deadlineBaseSeconds plus its largest size at floorBytesPerSecond
/// (256 KiB/s, about 2 Mbit/s): 120 s + 64 min for 1 GiB; about 4.6 h without a size.
inline constexpr double deadlineBaseSeconds = 120;
inline constexpr double floorBytesPerSecond = 256.0 * 1024;

/// The largest update feed read: a feed lists releases as text, a few KiB each.
inline constexpr std::int64_t maximumFeedBytes = 8LL * 1024 * 1024;

/// The most bytes a download of `declaredSize` may hold (a negative size counts as none).
[[nodiscard]] std::int64_t maximumBytes(std::optional<std::int64_t> declaredSize);
/// Seconds a download of `declaredSize` may take in all.
[[nodiscard]] double deadlineSeconds(std::optional<std::int64_t> declaredSize);

}  // namespace DownloadBounds
}  // namespace VarnCoreKit
