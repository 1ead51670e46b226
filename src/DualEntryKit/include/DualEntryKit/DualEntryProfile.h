#pragma once

#include "LocalizationKit/Bundle.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DualEntryKit {

/// How an application bundle carries its command-line tool.
enum class DualEntryMode {
    helpers,  ///< "helpers": the tool lies in Contents/Helpers; the GUI guards itself
    argv,     ///< "argv": one executable serves both; no guard
    cliOnly,  ///< "cli_only": guarded as for helpers
};

[[nodiscard]] std::string_view rawValue(DualEntryMode mode);
/// Exactly one of the three raw values; absent otherwise.
[[nodiscard]] std::optional<DualEntryMode> dualEntryModeFromRaw(std::string_view raw);

/// Which executable of a bundle is which, read from its package-identity.json.
struct DualEntryProfile {
    DualEntryMode mode = DualEntryMode::helpers;
    std::string guiExecutableName;            ///< the file in Contents/MacOS
    std::string cliProductName;               ///< the tool's own name, never empty
    std::vector<std::string> cliAliases;      ///< other names the tool may be installed under
    std::set<std::string> cliSubcommands;     ///< first arguments only the tool takes
    std::string stampHomeRelativeDir;         ///< "." + the tool's name
    std::string stampFileName;                ///< "cli-install-version"
    std::uint64_t maxSafeCLIBytes = 0;        ///< larger files are taken for the GUI executable
    std::string versionProbeEnvKey;           ///< set to "1" in a version probe

    /// The tool's name and its aliases.
    [[nodiscard]] std::set<std::string> cliNames() const;

    /// The 22 first arguments that belong to the command-line tool alone.
    [[nodiscard]] static const std::set<std::string>& defaultCLISubcommands();

    /// The profile of one identity file: "cli_product", else "cli" (trimmed, not empty),
    /// "gui_product" (else the tool's name), "dual_entry" (else argv when the two names
    /// are equal, helpers otherwise) and "cli_aliases" (all texts, else none). Absent
    /// when the file does not read, is not a JSON object or names no tool.
    [[nodiscard]] static std::optional<DualEntryProfile> load(const std::string& identityPath);

    /// The first profile that loads from the bundle's package-identity.json among its
    /// resources, in Contents/Resources, or at its top.
    [[nodiscard]] static std::optional<DualEntryProfile> loadFromPackageIdentity(const LocalizationKit::Bundle& bundle);

    bool operator==(const DualEntryProfile&) const = default;
};

}  // namespace DualEntryKit
