#pragma once

#include "PlatformKit/Environment.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

/// The per-user state root of the maker's tools: one folder under which every tool keeps
/// its shared state (state mirror, health pulses, dock-presence policy, stale-install index).
///
/// Every call reads the environment it is given and, where the tenant matters, the tenant
/// context file anew, so a tenant switch takes effect at the next call. Nothing throws:
/// every failure falls through to the next rule.
namespace StateRootKit {

/// The variable that moves the state root.
inline constexpr std::string_view declaredEnv = "TARKO_APP_STATE_ROOT";
/// The folder under which tenant roots lie.
inline constexpr std::string_view tenantsDirectoryName = ".tenants";
/// The root's folder inside the temporary folder during a test run.
inline constexpr std::string_view testRootFolderName = "tarko-app-state-root-tests";
/// Removed from a tenant id when its folder is formed.
inline constexpr std::string_view tenantPrefix = "tenant:";
/// The tenant-isolation tool's context file, relative to the home folder (read only).
inline constexpr std::string_view tenantContextFile = ".halcyra/current-context.json";

/// Variables whose presence (any value, even empty) marks a test run. The first three
/// are the ones the maker's macOS test runner sets; other tools check them too, so they
/// stay. GoogleTest sets no variable of its own when it runs, so our counterpart of the
/// second test library's marker is DORVALE_TEST_RUN, which a test sets explicitly when
/// it wants the test-run branch.
inline constexpr std::array<std::string_view, 4> testRunMarkers = {
    "XCTestConfigurationFilePath",
    "XCTestSessionIdentifier",
    "XCTestBundlePath",
    "DORVALE_TEST_RUN",
};

/// The state root, first rule that applies: TARKO_APP_STATE_ROOT set (not empty),
/// standardized; during a test run the temporary folder joined with
/// "tarko-app-state-root-tests"; the selected tenant's folder <home>/.tenants/<id>;
/// otherwise `home`, unchanged.
[[nodiscard]] std::string resolve(const PlatformKit::EnvironmentMap& env, std::string_view home);

/// `resolve` with the process environment and the user's home folder.
[[nodiscard]] std::string root();

/// The state root joined with a relative path (which may hold several components).
[[nodiscard]] std::string path(std::string_view relative, const PlatformKit::EnvironmentMap& env, std::string_view home);

/// The host state root: `resolve` without the tenant rule.
[[nodiscard]] std::string resolveHost(const PlatformKit::EnvironmentMap& env, std::string_view home);

/// The host state root joined with a relative path.
[[nodiscard]] std::string hostPath(std::string_view relative, const PlatformKit::EnvironmentMap& env, std::string_view home);

/// True when the environment holds one of `testRunMarkers` (values are not looked at).
[[nodiscard]] bool isRunningUnderTest(const PlatformKit::EnvironmentMap& env);

/// The "tenantID" of the tenant context file under `home`, unchanged ("tenant:" prefix
/// included); absent when the file is missing or malformed, or when the id without its
/// prefix is not exactly one path component (empty, ".", "..", or holding "/").
[[nodiscard]] std::optional<std::string> currentTenantID(std::string_view home);

/// True when SANDBOX_ROOM_ID is present, or when TARKO_APP_STATE_ROOT's raw value
/// contains "/.sandboxes/room-" or "/tmp/room-".
[[nodiscard]] bool isInsideRoomSandbox(const PlatformKit::EnvironmentMap& env);

/// The folder that holds the tenant roots: the state root up to its last ".tenants"
/// component, else the state root joined with ".tenants". Always absolute.
[[nodiscard]] std::string tenantsRoot(const PlatformKit::EnvironmentMap& env, std::string_view home);

/// The tenants folder joined with the id, a leading "tenant:" removed. The caller's id is
/// used as given.
[[nodiscard]] std::string tenantStateRoot(std::string_view tenantID, const PlatformKit::EnvironmentMap& env, std::string_view home);

}  // namespace StateRootKit
