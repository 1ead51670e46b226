/*
 * Keeps the registry in one JSON file. Changes run under an exclusive lock, first between threads
 * and then between processes, and end in saveData; load takes no lock and only decodes what is on
 * disk. An upsert edits the raw JSON rather than a decoded Registry, so members that this code
 * cannot decode survive the rewrite.
 */
#include "InteropKit/RegistryStore.h"

#include "InteropKit/RegistryStoreError.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

using namespace InteropKit;

namespace {

constexpr const char* notAnObject = "registry root must be a JSON object";

// Parses the registry bytes as generic JSON with an object at the root.
nlohmann::json parseRoot(const std::string& bytes)
{
    const nlohmann::json root = PlatformKit::parseJson(bytes);
    if (root.is_array()) {
        throw PlatformKit::JsonDecodeError(notAnObject);
    }
    if (!root.is_object()) {
        throw PlatformKit::JsonDecodeError("The registry is not a JSON object or array");
    }
    return root;
}

// Strict first; when that fails, every member that is a manifest, the rest skipped.
Registry decodeRegistry(const std::string& bytes)
{
    // Runs outside the try, so bytes with no object at the root throw to the caller instead of
    // reading as an empty registry.
    const nlohmann::json root = parseRoot(bytes);
    try {
        return Registry::fromJson(root);
    } catch (const PlatformKit::JsonDecodeError&) {
    }
    // From here a bad part costs only itself. With apps holding a valid manifest "a", the number 3
    // under "b" and an object under "c" that fromJson rejects, the result holds just "a"; a
    // missing or non-text updatedAt keeps its default.
    Registry registry;
    const auto apps = root.find("apps");
    if (apps != root.end() && apps->is_object()) {
        for (const auto& [name, value] : apps->items()) {
            if (!value.is_object() && !value.is_array()) {
                continue;
            }
            try {
                registry.apps.emplace(name, Capabilities::fromJson(value));
            } catch (const PlatformKit::JsonDecodeError&) {
            }
        }
    }
    const auto updatedAt = root.find("updatedAt");
    if (updatedAt != root.end() && updatedAt->is_string()) {
        registry.updatedAt = updatedAt->get<std::string>();
    }
    return registry;
}

std::string readExisting(const std::string& path)
{
    auto bytes = PlatformKit::readFile(path);
    if (!bytes) {
        throw PlatformKit::FileError("Cannot read the registry " + path);
    }
    return std::move(*bytes);
}

// Links resolved; a path that leads nowhere stays as it is.
std::string canonicalPath(const std::string& path)
{
    // The error_code overload reports a missing file or a broken link through error instead of
    // throwing.
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

// One mutex per lock path for the life of the process, so threads queue before flock.
std::timed_mutex& inProcessLock(const std::string& lockPath)
{
    static std::mutex tableLock;
    static std::map<std::string, std::unique_ptr<std::timed_mutex>> inProcessLocks;
    // Guards the table only. The returned reference stays valid after the guard is gone, because
    // entries are never erased and each mutex has its own heap allocation.
    const std::lock_guard guard(tableLock);
    auto& mutex = inProcessLocks[lockPath];
    if (!mutex) {
        mutex = std::make_unique<std::timed_mutex>();
    }
    return *mutex;
}

}  // namespace

RegistryStore::RegistryStore(std::optional<std::string> fileURL, std::chrono::milliseconds lockWaitLimit)
    : m_fileURL(fileURL ? std::move(*fileURL)
                        : PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), ".quorvel/registry.json"))
    , m_lockWaitLimit(lockWaitLimit)
{
}

Registry RegistryStore::load() const
{
    // No file yet means an empty registry, while a file that exists but cannot be read throws from
    // readExisting.
    if (!PlatformKit::fileExists(m_fileURL)) {
        return Registry{};
    }
    return decodeRegistry(readExisting(m_fileURL));
}

Registry RegistryStore::upsert(const Capabilities& capabilities, PlatformKit::TimePoint now)
{
    // Reading, editing and writing share one lock; otherwise two upserts could start from the same
    // file and the later write would lose the earlier entry.
    return withExclusiveLock([&] { return upsertLocked(capabilities, now); });
}

// Needs the lock to be held already. A file whose root is not an object throws here before
// anything is written, so it stays as it was.
Registry RegistryStore::upsertLocked(const Capabilities& capabilities, PlatformKit::TimePoint now)
{
    const Capabilities normalized = capabilities.normalizedForRegistry();
    nlohmann::json root = PlatformKit::fileExists(m_fileURL)
                              ? parseRoot(readExisting(m_fileURL))
                              : nlohmann::json{{"apps", nlohmann::json::object()}, {"updatedAt", ""}};

    // An apps member that is missing or not an object is replaced by an empty one.
    nlohmann::json apps = nlohmann::json::object();
    if (const auto found = root.find("apps"); found != root.end() && found->is_object()) {
        apps = std::move(*found);
    }
    apps[normalized.name] = nlohmann::json(normalized.toJson());

    if (!normalized.cli.empty()) {
        std::error_code error;
        const auto target = std::filesystem::canonical(normalized.cli, error);
        if (!error) {
            // Drops entries under other names that lead to the same executable. If the new cli is
            // /usr/bin/tool and an older entry has /opt/tool, a link to it, the older entry goes.
            // When the new cli does not resolve, nothing is dropped.
            for (auto member = apps.begin(); member != apps.end();) {
                // The order of the tests matters: on a non-const object, [] would insert a missing
                // cli, and get_ref throws on a value that is not a string.
                const bool sameTool = member.key() != normalized.name && member->is_object() &&
                                      member->contains("cli") && (*member)["cli"].is_string() &&
                                      !(*member)["cli"].get_ref<const std::string&>().empty() &&
                                      canonicalPath((*member)["cli"].get<std::string>()) == target.string();
                member = sameTool ? apps.erase(member) : std::next(member);
            }
        }
    }

    root["apps"] = std::move(apps);
    root["updatedAt"] = PlatformKit::formatISO8601(now);
    const std::string bytes = PlatformKit::writeJson(PlatformKit::JsonValue(root));
    saveData(bytes);
    // Decoded from what was written: the file is in place whatever happens next.
    return decodeRegistry(bytes);
}

void RegistryStore::save(const Registry& registry)
{
    // Replaces the whole file without reading it, so entries on disk that are not in the given
    // registry are lost, unlike with upsert.
    withExclusiveLock([&] { saveData(PlatformKit::writeJson(registry.toJson())); });
}

void RegistryStore::saveData(const std::string& bytes) const
{
    PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(m_fileURL));
    PlatformKit::writeFileAtomically(m_fileURL, bytes);
}

void RegistryStore::runLocked(const std::string& fileURL, std::chrono::milliseconds waitLimit,
                              const std::function<void()>& body)
{
    const std::string folder = PlatformKit::deletingLastPathComponent(fileURL);
    if (!folder.empty()) {
        PlatformKit::createDirectories(folder);
    }
    const std::string lockPath = fileURL + ".lock";
    // One deadline covers both waits: with a limit of 5000 ms, 2000 ms spent on the mutex leaves
    // 3000 ms for the file lock.
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;

    std::timed_mutex& mutex = inProcessLock(lockPath);
    // The mutex is not recursive, so body must not lock the same path again; upsertLocked
    // therefore calls saveData and not save.
    std::unique_lock threadLock(mutex, std::defer_lock);
    if (!threadLock.try_lock_until(deadline)) {
        throw RegistryStoreError::lockFailed(lockPath);
    }
    // Declared after threadLock and so destroyed before it: the file lock goes first, then the
    // next thread may enter.
    std::optional<PlatformKit::FileLock> processLock;
    try {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        // The time left can be negative once the deadline has passed, hence the floor of zero.
        processLock.emplace(lockPath, PlatformKit::FileLock::Mode::exclusive, 0644,
                            std::max(left, std::chrono::milliseconds(0)));
    } catch (const PlatformKit::FileError&) {
        throw RegistryStoreError::lockFailed(lockPath);
    }
    // Outside the try, so a FileError from the body reaches the caller as it is and is not
    // reported as a failed lock.
    body();
}
