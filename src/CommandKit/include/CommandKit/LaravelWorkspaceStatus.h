#pragma once

#include "PlatformKit/Json.h"

#include <optional>
#include <string>
#include <vector>

/// A report on a folder of Laravel web applications: where it is, whether it exists and
/// which entries hold an `artisan` script. Only reads the file system; never throws.
namespace CommandKit::LaravelWorkspaceStatus {

/// Below the home folder: the apps folder of the web monorepo's main checkout.
inline constexpr const char* defaultAppsRelativePath = "/Documents/dev-workspace/web-mono/main/apps";

/// `home` (else the user's home folder) followed by defaultAppsRelativePath.
[[nodiscard]] std::string defaultAppsDir(const std::optional<std::string>& home = std::nullopt);

/// The names of the folder's entries that hold an `artisan`, sorted (byte order); empty
/// when the folder is missing or cannot be listed.
[[nodiscard]] std::vector<std::string> laravelApps(const std::string& appsDir);

/// {"appsDir", "appsDirExists", "laravelApps" (count), "apps"}; the default folder when
/// `appsDir` is absent.
[[nodiscard]] PlatformKit::JsonValue payload(const std::optional<std::string>& appsDir = std::nullopt);

/// Three lines for an existing folder ("apps: …", "Laravel 앱 N개", "분석: <hint>"), two
/// for a missing one ("apps 디렉터리 없음: …", "경로를 직접 주면 된다: <hint>").
[[nodiscard]] std::vector<std::string> lines(const std::optional<std::string>& appsDir, const std::string& hint);

}  // namespace CommandKit::LaravelWorkspaceStatus
