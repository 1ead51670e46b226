#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace InteropKit {

/// What a capability search came to; in JSON its name.
enum class CapabilitySearchStatus { ok, emptyQuery, registryMissing, registryEmpty, noMatches, partialMatches };

[[nodiscard]] std::string_view toString(CapabilitySearchStatus status);
/// The status of that name; none for any other string.
[[nodiscard]] std::optional<CapabilitySearchStatus> capabilitySearchStatusFromString(std::string_view text);

/// Why a tool matched: which document field matched which (normalized) query token.
struct CapabilityMatchReason {
    std::string field;    ///< "name", "cli", "purpose", "command.name", … "state.path"
    std::string token;    ///< NFC, lower case
    std::string snippet;  ///< the field's text, trimmed, case kept

    /// Every key required, unknown keys ignored; throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static CapabilityMatchReason fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const CapabilityMatchReason&) const = default;
};

/// A manifest command that matched, as the manifest holds it.
struct CapabilityMatchedCommand {
    std::string name;
    std::string summary;
    bool json = false;

    [[nodiscard]] static CapabilityMatchedCommand fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const CapabilityMatchedCommand&) const = default;
};

/// One matching tool.
struct CapabilitySearchHit {
    std::string name;  ///< the manifest's name; the registry key when that is empty
    std::string cli;
    std::string version;
    std::vector<CapabilityMatchedCommand> matchedCommands;  ///< manifest order
    std::vector<CapabilityMatchReason> reasons;             ///< tokens in query order, fields in document order
    std::int64_t score = 0;                                 ///< at least 1

    [[nodiscard]] static CapabilitySearchHit fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const CapabilitySearchHit&) const = default;
};

/// The answer to one query. JSON keys in member order; `registryMTime` only when present.
struct CapabilitySearchResult {
    /// Where the registry lives and when it last changed, as the initializer takes them.
    struct Registry {
        std::string path;
        std::optional<double> mTime;  ///< seconds since 1970 UTC, with the fraction

        bool operator==(const Registry&) const = default;
    };

    CapabilitySearchStatus status = CapabilitySearchStatus::emptyQuery;
    std::string message;              ///< Korean, fixed per status
    std::string query;                ///< trimmed
    std::vector<std::string> tokens;  ///< after stopwords, as typed
    std::vector<CapabilitySearchHit> hits;
    std::int64_t scannedApps = 0;
    double durationMs = 0;
    std::string registryPath;
    std::optional<double> registryMTime;

    CapabilitySearchResult() = default;
    CapabilitySearchResult(CapabilitySearchStatus status, std::string message, std::string query,
                           std::vector<std::string> tokens, std::vector<CapabilitySearchHit> hits,
                           std::int64_t scannedApps, double durationMs, Registry registry);

    /// Every key but `registryMTime` required; an unknown status fails; unknown keys are
    /// ignored. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static CapabilitySearchResult fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const CapabilitySearchResult&) const = default;
};

}  // namespace InteropKit
