#pragma once

#include <optional>
#include <string>
#include <vector>

namespace InstallHealthKit {

/// Whether each command-line tool installed from the monorepo still matches the source
/// it claims to come from, judged from the installer's stamps in ~/.agent-ops/install-stamps,
/// git and a content hash of the application's sources.
class InstallProvenance final {
public:
    struct Report {
        std::string cli;
        std::string appPath;
        std::string installedCommit;
        std::string currentCommit;  ///< the newest commit that touched the application's folder
        bool overwritten = false;   ///< the executable no longer has its install-time digest
        std::optional<std::string> installedSourceHash;
        std::optional<std::string> currentSourceHash;
        std::optional<std::string> lastCaller;  ///< the last installer call, when overwritten

        /// Overwritten; else differing source hashes when both exist; else differing commits.
        [[nodiscard]] bool isStale() const;
        /// Why the report is stale, in the report line's words.
        [[nodiscard]] std::string reason() const;

        bool operator==(const Report&) const = default;
    };

    /// `gitPath` is a parameter so tests can stand in a misbehaving git.
    explicit InstallProvenance(std::string root, std::string gitPath = "/usr/bin/git");

    [[nodiscard]] const std::string& root() const { return m_root; }

    /// <home>/.agent-ops/install-stamps
    [[nodiscard]] static std::string stampDirectory();

    /// One report per usable stamp ("cli", "appPath", "appCommit" texts; the folder exists;
    /// git knows it), in the order of the stamp files' names. Never throws; a git run is
    /// stopped after 20 s.
    [[nodiscard]] std::vector<Report> run() const;

    /// The content hash of an application: the SHA-256 of each source file's digest (its
    /// folder, then the shared Sources folders, files sorted by path), of the two
    /// Package.resolved files, and a toolchain tag; 64 lower-case hex digits, absent when
    /// no file at all was hashed. The build cache keys on it too.
    [[nodiscard]] static std::optional<std::string> sourceHash(const std::string& appPath, const std::string& root);

private:
    std::string m_root;
    std::string m_gitPath;
};

}  // namespace InstallHealthKit
