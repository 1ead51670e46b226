/*
 * Picks the folder for shared state from the environment, the tenant context file and the home
 * folder. resolve tries the declared variable, the test root, the selected tenant's folder and
 * then plain home; resolveHost does the same without the tenant step, and the joining functions
 * build on one or the other. tenantsRoot goes back from a resolved root to the folder holding the
 * tenants, so it also works while a tenant is selected. Nothing is kept between calls: the context
 * file is read again whenever the tenant step is reached.
 */
#include "StateRootKit/StateRoot.h"

#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <filesystem>
#include <system_error>
#include <vector>

using namespace StateRootKit;

namespace {

bool isSet(const PlatformKit::EnvironmentMap& env, std::string_view name)
{
    const auto found = env.find(std::string(name));
    return found != env.end() && !found->second.empty();
}

std::string_view withoutTenantPrefix(std::string_view id)
{
    // At most one prefix goes: "tenant:acme" gives "acme", and "tenant:" alone gives an empty
    // name, which the component check then rejects. The result is a view into the caller's string.
    return id.starts_with(tenantPrefix) ? id.substr(tenantPrefix.size()) : id;
}

// The id comes from another tool's file and becomes a folder name under the home
// folder: it must stay exactly one component there.
bool isSinglePathComponent(std::string_view name)
{
    // A NUL is refused as well, because system calls taking C strings would end the name there and
    // reach a different folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// The raw "tenantID" of the context file; absent when the file is missing, empty, not
// JSON, or without a string "tenantID".
std::optional<std::string> contextTenantID(std::string_view home)
{
    const auto bytes = PlatformKit::readFile(PlatformKit::appendingPathComponent(home, tenantContextFile));
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    const auto document = PlatformKit::parseJsonIfValid(*bytes);
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const auto member = document->find("tenantID");
    // A number or null under this key counts as no tenant, since get<std::string> would throw on
    // it.
    if (member == document->end() || !member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

std::optional<std::string> tenantRoot(std::string_view home)
{
    const auto id = contextTenantID(home);
    if (!id) {
        return std::nullopt;
    }
    // This view points into id, which must therefore outlive it. With home /h, "tenant:acme" leads
    // to /h/.tenants/acme.
    const std::string_view folder = withoutTenantPrefix(*id);
    if (!isSinglePathComponent(folder)) {
        return std::nullopt;
    }
    return PlatformKit::appendingPathComponent(PlatformKit::appendingPathComponent(home, tenantsDirectoryName), folder);
}

// Rules 1 and 2 of the state root, shared by the tenant-aware and the host form.
std::optional<std::string> declaredOrTestRoot(const PlatformKit::EnvironmentMap& env)
{
    // The declared root is tested first, so a test can still choose its own folder while a test
    // marker is set.
    if (isSet(env, declaredEnv)) {
        return PlatformKit::standardizedPath(env.at(std::string(declaredEnv)));
    }
    if (isRunningUnderTest(env)) {
        return PlatformKit::appendingPathComponent(HostPaths::temporaryDirectory(), testRootFolderName);
    }
    return std::nullopt;
}

std::string absolutePath(const std::string& path)
{
    if (path.starts_with('/')) {
        return path;
    }
    // The error_code overload reports failure without throwing; "a/b" then becomes "/a/b", which
    // is still absolute.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? "/" + path : PlatformKit::appendingPathComponent(current.string(), path);
}

}  // namespace

std::string StateRootKit::resolve(const PlatformKit::EnvironmentMap& env, std::string_view home)
{
    if (auto root = declaredOrTestRoot(env)) {
        return *root;
    }
    if (auto root = tenantRoot(home)) {
        return *root;
    }
    return std::string(home);
}

std::string StateRootKit::root()
{
    return resolve(PlatformKit::currentEnvironment(), PlatformKit::homeDirectory());
}

std::string StateRootKit::path(std::string_view relative, const PlatformKit::EnvironmentMap& env, std::string_view home)
{
    return PlatformKit::appendingPathComponent(resolve(env, home), relative);
}

std::string StateRootKit::resolveHost(const PlatformKit::EnvironmentMap& env, std::string_view home)
{
    if (auto root = declaredOrTestRoot(env)) {
        return *root;
    }
    return std::string(home);
}

std::string StateRootKit::hostPath(std::string_view relative, const PlatformKit::EnvironmentMap& env, std::string_view home)
{
    return PlatformKit::appendingPathComponent(resolveHost(env, home), relative);
}

bool StateRootKit::isRunningUnderTest(const PlatformKit::EnvironmentMap& env)
{
    for (const std::string_view marker : testRunMarkers) {
        if (env.contains(std::string(marker))) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> StateRootKit::currentTenantID(std::string_view home)
{
    auto id = contextTenantID(home);
    // The check looks at the id without its prefix, as in tenantRoot, so an id is reported here
    // exactly when the tenant rule could use it.
    if (!id || !isSinglePathComponent(withoutTenantPrefix(*id))) {
        return std::nullopt;
    }
    return id;
}

bool StateRootKit::isInsideRoomSandbox(const PlatformKit::EnvironmentMap& env)
{
    if (env.contains("SANDBOX_ROOM_ID")) {
        return true;
    }
    const auto declared = env.find(std::string(declaredEnv));
    if (declared == env.end()) {
        return false;
    }
    const std::string& raw = declared->second;
    return raw.find("/.sandboxes/room-") != std::string::npos || raw.find("/tmp/room-") != std::string::npos;
}

std::string StateRootKit::tenantsRoot(const PlatformKit::EnvironmentMap& env, std::string_view home)
{
    const std::string root = absolutePath(resolve(env, home));

    std::vector<std::string_view> components;
    // The components are views into root, so root must stay alive and unchanged until the result
    // is built. Empty pieces from doubled or trailing slashes are dropped.
    std::string_view rest = root;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (!component.empty()) {
            components.push_back(component);
        }
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }

    // Searching from the end makes the innermost tenants folder win: /a/.tenants/b/.tenants/c
    // gives /a/.tenants/b/.tenants.
    for (std::size_t count = components.size(); count > 0; --count) {
        if (components[count - 1] == tenantsDirectoryName) {
            std::string result;
            for (std::size_t i = 0; i < count; ++i) {
                result += '/';
                result += components[i];
            }
            return result;
        }
    }
    return PlatformKit::appendingPathComponent(root, tenantsDirectoryName);
}

std::string StateRootKit::tenantStateRoot(std::string_view tenantID, const PlatformKit::EnvironmentMap& env, std::string_view home)
{
    // Going through tenantsRoot puts tenants side by side: with /h/.tenants/acme as the state
    // root, "tenant:b" gives /h/.tenants/b rather than a folder inside acme.
    return PlatformKit::appendingPathComponent(tenantsRoot(env, home), withoutTenantPrefix(tenantID));
}
