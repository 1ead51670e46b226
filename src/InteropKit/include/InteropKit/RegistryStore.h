#pragma once

#include "InteropKit/Capabilities.h"
#include "InteropKit/Registry.h"

#include "PlatformKit/Dates.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace InteropKit {

/// The one reader and writer of the tool registry file. Writers serialise on a per-path
/// mutex of this process and an exclusive flock on "<file>.lock", both waited for at most
/// the wait limit together; readers take no lock, as every write replaces the file in
/// one step. The lock is not re-entrant: a body must not write the same file again.
class RegistryStore final {
public:
    static constexpr std::chrono::milliseconds defaultLockWaitLimit{10'000};

    /// The file as given, or "~/.quorvel/registry.json" of the current home folder.
    explicit RegistryStore(std::optional<std::string> fileURL = std::nullopt,
                           std::chrono::milliseconds lockWaitLimit = defaultLockWaitLimit);

    [[nodiscard]] const std::string& fileURL() const { return m_fileURL; }

    /// The registry; an empty one (updatedAt "") when the file is missing. A member that
    /// is no manifest is skipped. Throws PlatformKit::FileError when the file cannot be
    /// read, PlatformKit::JsonDecodeError when it is not JSON or its root is no object.
    [[nodiscard]] Registry load() const;

    /// Under the lock: files the manifest (made absolute for the registry) under its
    /// name, replacing the old member whole, drops other members whose "cli" leads to the
    /// same existing executable, stamps `now` and writes the file. Every other member and
    /// root key is kept as it stood, undecoded. Returns the registry read back from the
    /// bytes just written (lenient rules). Throws what load throws, before writing,
    /// RegistryStoreError, and PlatformKit::FileError when writing fails.
    Registry upsert(const Capabilities& capabilities, PlatformKit::TimePoint now);

    /// Under the lock: writes the registry as the whole file (unknown root keys go).
    void save(const Registry& registry);

    /// Runs the body while holding this file's lock; its result or error passes through.
    template <class Body>
    std::invoke_result_t<Body&> withExclusiveLock(Body body)
    {
        return withExclusiveLock(m_fileURL, std::move(body), m_lockWaitLimit);
    }

    /// The same for any file. Throws PlatformKit::FileError when the folder cannot be
    /// created and RegistryStoreError::lockFailed (with "<file>.lock") when the lock is not
    /// had within the wait limit; the body then does not run.
    template <class Body>
    static std::invoke_result_t<Body&> withExclusiveLock(const std::string& fileURL, Body body,
                                                         std::chrono::milliseconds waitLimit = defaultLockWaitLimit)
    {
        using Result = std::invoke_result_t<Body&>;
        if constexpr (std::is_void_v<Result>) {
            runLocked(fileURL, waitLimit, [&] { body(); });
        } else {
            std::optional<Result> result;
            runLocked(fileURL, waitLimit, [&] { result.emplace(body()); });
            return std::move(*result);
        }
    }

private:
    static void runLocked(const std::string& fileURL, std::chrono::milliseconds waitLimit,
                          const std::function<void()>& body);
    [[nodiscard]] Registry upsertLocked(const Capabilities& capabilities, PlatformKit::TimePoint now);
    void saveData(const std::string& bytes) const;

    std::string m_fileURL;
    std::chrono::milliseconds m_lockWaitLimit;
};

}  // namespace InteropKit
