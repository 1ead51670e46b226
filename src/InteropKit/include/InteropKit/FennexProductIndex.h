#pragma once

#include "LocalizationKit/Bundle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

/// The map from store product id to application bundle id: scanned from the monorepo's
/// apps folder, or read from the file packaging puts into the application bundle.
namespace InteropKit::FennexProductIndex {

using Index = std::map<std::int64_t, std::string>;

struct Entry {
    std::int64_t productId = 0;
    std::string bundleID;
    bool operator==(const Entry&) const = default;
};

inline constexpr std::string_view resourceName = "product-bundle-index";
inline constexpr std::string_view resourceExtension = "json";
inline constexpr std::string_view dorvaleBundleID = "net.kelvane.dorvale";

/// The file browser's order of folder names: negative, zero or positive as a sorts
/// before, with or after b. Which folder wins a product id depends on it.
using NameOrder = std::function<int(std::string_view, std::string_view)>;

/// Scans the apps folder: each folder's varn-product.json names the product and its
/// Packaging/Info.plist the bundle id. "-ios" folders are skipped; for a product claimed
/// twice the last "-tarko" folder wins, else the first. Never fails: an unreadable
/// folder gives the empty index, an unreadable application is skipped.
[[nodiscard]] Index load(const std::string& appsRoot, const NameOrder& order);

/// Compact JSON array of {"productId","bundleID"} in ascending product id order.
[[nodiscard]] std::string jsonData(const Index& index);
/// Reads such a file strictly; entries with an empty bundle id are skipped and a later
/// entry replaces an earlier one. Throws PlatformKit::JsonDecodeError (or the parser's
/// error) when the file is unreadable.
[[nodiscard]] Index map(std::string_view json);

/// The index among a bundle's resources; empty when absent or unreadable.
[[nodiscard]] Index loadBundled(const LocalizationKit::Bundle& bundle);
/// The ".app" folder that is the path itself or one of its seven nearest parents.
[[nodiscard]] std::optional<std::string> enclosingAppBundle(const std::string& executablePath);
[[nodiscard]] std::string resourceURL(const std::string& appBundle);
/// The index file of an application bundle; empty when absent or unreadable.
[[nodiscard]] Index loadFromAppBundle(const std::string& appBundle);

/// Scans the apps folder and writes the index into the application bundle, atomically.
/// Returns the number of entries; 0 writes nothing. Throws PlatformKit::FileError.
std::size_t embed(const std::string& appBundle, const std::string& appsRoot, const NameOrder& order);

}  // namespace InteropKit::FennexProductIndex
