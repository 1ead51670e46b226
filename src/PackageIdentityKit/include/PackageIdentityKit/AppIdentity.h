#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PackageIdentityKit {

/// A tool's package identity, merged from its bundle's Info.plist (P) and its source
/// tree's Packaging/package-identity.json (J). The property list wins for the purpose,
/// the state-root variable and the version; the identity file wins for the display
/// name; bundle fields come from P alone, command-line names from J alone. Paths are
/// absolute file paths. Texts are trimmed; empty texts count as absent.
struct AppIdentity {
    std::optional<std::string> purpose;           ///< P QuorvelPurpose, then J purpose
    std::optional<std::string> stateRootEnv;      ///< P QuorvelStateRootEnv, then J state_root_env
    std::optional<std::string> version;           ///< P CFBundleShortVersionString, then J version
    std::optional<std::string> bundleIdentifier;  ///< P CFBundleIdentifier
    std::optional<std::string> bundleName;        ///< P CFBundleName
    std::optional<std::string> bundleDisplayName; ///< P CFBundleDisplayName
    std::optional<std::string> bundleVersion;     ///< P CFBundleVersion
    std::optional<std::string> executableName;    ///< P CFBundleExecutable
    std::optional<std::string> cli;               ///< J cli, then J cli_product
    std::optional<std::string> cliProduct;        ///< J cli_product
    std::optional<std::string> guiProduct;        ///< J gui_product
    std::optional<std::string> display;           ///< J display, then P CFBundleDisplayName, then P CFBundleName
    std::vector<std::string> formerCLINames;      ///< J former_cli_names
    std::vector<std::string> extraCLIs;           ///< J extra_clis
    std::vector<std::string> appAliases;          ///< J app_aliases
    std::optional<std::string> sourceURL;         ///< where the search began
    std::optional<std::string> plistURL;          ///< the property list that was read
    std::optional<std::string> packageIdentityURL;  ///< the identity file that was read
    std::map<std::string, std::string> plistStrings;     ///< every text entry of P, trimmed, not empty
    std::map<std::string, std::string> identityStrings;  ///< every text entry of J, trimmed, not empty

    /// The merge of a property list and an identity file object (either may be absent;
    /// a value that is not an object counts as absent).
    [[nodiscard]] static AppIdentity merged(const std::optional<nlohmann::json>& plist,
                                            const std::optional<nlohmann::json>& identity,
                                            std::optional<std::string> sourceURL = std::nullopt,
                                            std::optional<std::string> plistURL = std::nullopt,
                                            std::optional<std::string> packageIdentityURL = std::nullopt);
    [[nodiscard]] static AppIdentity fromIdentity(const nlohmann::json& identity);
    [[nodiscard]] static AppIdentity fromPropertyList(const nlohmann::json& plist);

    /// Reads the files (either may be absent or unreadable) and merges them; absent
    /// when neither reads. The URLs are recorded as passed in.
    [[nodiscard]] static std::optional<AppIdentity> load(const std::optional<std::string>& plistURL,
                                                         const std::optional<std::string>& identityURL,
                                                         const std::optional<std::string>& sourceURL);

    [[nodiscard]] const std::optional<std::string>& shortVersion() const { return version; }
    /// display, else bundleDisplayName, else bundleName.
    [[nodiscard]] std::optional<std::string> displayName() const;

    /// The property list's text at `plistKey`, else the identity file's at `identityKey`.
    [[nodiscard]] std::optional<std::string> value(std::string_view plistKey, std::string_view identityKey) const;
    [[nodiscard]] std::optional<std::string> plistValue(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> identityValue(std::string_view key) const;

    bool operator==(const AppIdentity&) const = default;
};

}  // namespace PackageIdentityKit
