#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Whether a marketing version (X.Y.Z, "CFBundleShortVersionString") may be staged for
/// shipping. Each rule gives nothing when the version passes, else a one-line Korean
/// explanation ending with the command that fixes it. Pure; nothing throws.
namespace MarketingVersionKit::MarketingVersion {

struct Triple {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    auto operator<=>(const Triple&) const = default;
};

/// Exactly three "."-separated decimal integers, each written in its one canonical form
/// ("-1" passes; "01", "+1", " 1" do not). The text is not trimmed.
[[nodiscard]] std::optional<Triple> parse(std::string_view version);

/// "0" or "0.…" once trimmed.
[[nodiscard]] bool isDevelopmentPlaceholder(std::string_view version);

/// Blank, a bare "1"/"1.0"/"1.00", or a development placeholder.
[[nodiscard]] std::optional<std::string> placeholderReason(const std::optional<std::string>& version);

/// The placeholder reason, else a reason when the trimmed text is no X.Y.Z.
[[nodiscard]] std::optional<std::string> refuseReason(const std::optional<std::string>& version);

/// A reason when the staged version orders below the installed one; nothing when the
/// installed version is absent or blank or either does not parse.
[[nodiscard]] std::optional<std::string> refuseIfNotAscending(std::string_view staged,
                                                              const std::optional<std::string>& installed);

/// A reason when the sources are newer than the install but the version is unchanged.
[[nodiscard]] std::optional<std::string> refuseIfSameWhileSourceStale(std::string_view staged,
                                                                      const std::optional<std::string>& installed,
                                                                      bool sourceIsStale);

/// A reason when the staged release is not newer than the published feed's: its
/// marketing version is lower, or (builds both decimal) its build is not higher.
[[nodiscard]] std::optional<std::string> refuseIfBehindPublished(std::string_view stagedMarketing,
                                                                 std::string_view stagedBuild,
                                                                 std::string_view publishedMarketing,
                                                                 std::string_view publishedBuild);

/// The trimmed, non-blank "CFBundleShortVersionString" of a property list's text (XML or
/// any form the reader takes); absent on any failure.
[[nodiscard]] std::optional<std::string> shortVersion(std::string_view plistText);

}  // namespace MarketingVersionKit::MarketingVersion
