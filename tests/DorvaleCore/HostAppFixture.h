#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace DorvaleCoreTest {

/// Writes <folder>/<name>/Contents/Info.plist (XML) holding the dictionary, and answers
/// the bundle's path.
std::string writeHostApp(const std::string& folder, const std::string& name, const nlohmann::json& info);

/// An owned application's Info.plist: bundle id, build and, when given, the feed URL
/// and the public key.
[[nodiscard]] nlohmann::json hostAppInfo(const std::string& bundleID, const std::string& build,
                                         const std::optional<std::string>& feedURL = std::nullopt,
                                         const std::optional<std::string>& publicKey = std::nullopt);

/// An appcast with one item of the build, zip URL and (when given) signature.
[[nodiscard]] std::string appcastOf(const std::string& build, const std::string& shortVersion,
                                    const std::string& zipURL,
                                    const std::optional<std::string>& signature = std::nullopt);

}  // namespace DorvaleCoreTest
