#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace PlatformKit {

/// One preference domain kept as a property-list file,
/// <folder>/<domain>.plist (folder: ~/Library/Preferences by default).
/// Every read re-reads the file, so another process's writes are seen; writes are atomic.
/// A domain is read and changed only in a folder isTrustedFolder takes: in any other,
/// reads find nothing and changes throw the refusal. The file is read as every file of
/// ours is (readDomainFile), and written behind the user's own link where it is read
/// through one (ownFileWritePath).
class UserDefaults final {
public:
    explicit UserDefaults(std::string domain, std::optional<std::string> folder = std::nullopt);

    [[nodiscard]] const std::string& filePath() const { return m_path; }

    [[nodiscard]] std::optional<nlohmann::json> value(const std::string& key) const;
    [[nodiscard]] std::optional<std::string> string(const std::string& key) const;  ///< absent unless a string
    [[nodiscard]] std::optional<bool> boolean(const std::string& key) const;        ///< bool, or integer 0/1
    [[nodiscard]] std::optional<double> number(const std::string& key) const;

    /// Changes only this key, under an exclusive lock on "<file>.lock", so concurrent writers
    /// keep each other's keys; every other key keeps its value and type, and the file its
    /// format (a new file is a binary property list). Setting null removes the key. Throws
    /// FileError when the file cannot be written, and when it exists but cannot be read or
    /// parsed (readDomainFile's rules included): it is then left byte for byte.
    void set(const std::string& key, const nlohmann::json& value);
    void remove(const std::string& key);

    /// ~/Library/Preferences, where the domains lie unless a folder is given.
    [[nodiscard]] static std::string standardFolder();

    /// Whether the domains in `folder` may be read: the folder is there and passes
    /// checkOwnFolder (OtherOwner::acceptedWhenClosed), the verdict the support folder
    /// gets, so nothing is read from a ~/Library another user could swap or write to.
    [[nodiscard]] static bool isTrustedFolder(const std::string& folder);

    /// Why the domains in `folder` are not read although it is there: the refusal
    /// checkOwnFolder gives it, which names the folder at fault and what to change ("chmod
    /// o-w <folder>"). Absent when the folder is trusted or not there.
    [[nodiscard]] static std::optional<std::string> refusalOf(const std::string& folder);

    /// The bytes of the domain file at `path`, as every reader of a domain takes them: absent
    /// when its folder is not trusted, when nothing is there, and when it is not a file of
    /// the user's or larger than maximumFileBytes (readOwnRegularFileIfExists: no wait on a
    /// FIFO, no read of a device, only the user's own link followed).
    [[nodiscard]] static std::optional<std::string> readDomainFile(const std::string& path);

    /// Far more than the few keys a domain of ours holds; a larger file is not read.
    static constexpr std::size_t maximumFileBytes = 1024 * 1024;

    /// The domain of the running program: its bundle identifier.
    static constexpr const char* standardDomain = "net.kelvane.dorvale";

private:
    std::string m_path;
};

}  // namespace PlatformKit
