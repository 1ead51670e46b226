#pragma once

#include "VessraClientKit/VessraAccessCheck.h"
#include "VessraClientKit/VessraAgentSummary.h"
#include "VessraClientKit/VessraCard.h"
#include "VessraClientKit/VessraCredentialContext.h"
#include "VessraClientKit/VessraTenantSummary.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

/// The JSON form of the vault records: keys are the field names, unknown keys are
/// ignored, a defaulted field takes its default when absent or null, optional fields
/// are written only when present, dates are ISO 8601 text.
namespace VessraClientKit::VessraJSON {

/// Strict parse; throws VessraDecodingError (dataCorrupted) without quoting the text.
[[nodiscard]] nlohmann::json parse(std::string_view text);

/// Decodes one record, or a list of them, from parsed JSON.
/// Throws VessraDecodingError (the whole list fails when one element does).
template <typename T>
[[nodiscard]] T decode(const nlohmann::json& value);

template <> VessraTenantSummary decode(const nlohmann::json& value);
template <> VessraAgentSummary decode(const nlohmann::json& value);
template <> VessraCredentialLocator decode(const nlohmann::json& value);
template <> VessraCard decode(const nlohmann::json& value);
template <> VessraCard::Pin decode(const nlohmann::json& value);
template <> VessraCredentialContext decode(const nlohmann::json& value);
template <> VessraAccessCheck decode(const nlohmann::json& value);
template <> std::vector<VessraTenantSummary> decode(const nlohmann::json& value);
template <> std::vector<VessraAgentSummary> decode(const nlohmann::json& value);
template <> std::vector<VessraCard> decode(const nlohmann::json& value);

/// Parses text and decodes it; text that is not JSON is a dataCorrupted error.
template <typename T>
[[nodiscard]] T decodeText(std::string_view text)
{
    return decode<T>(parse(text));
}

[[nodiscard]] PlatformKit::JsonValue encode(const VessraTenantSummary& tenant);
[[nodiscard]] PlatformKit::JsonValue encode(const VessraAgentSummary& agent);
[[nodiscard]] PlatformKit::JsonValue encode(const VessraCredentialLocator& locator);
[[nodiscard]] PlatformKit::JsonValue encode(const VessraCard& card);
[[nodiscard]] PlatformKit::JsonValue encode(const VessraCard::Pin& pin);
[[nodiscard]] PlatformKit::JsonValue encode(const VessraCredentialContext& context);
[[nodiscard]] PlatformKit::JsonValue encode(const VessraAccessCheck& check);

}  // namespace VessraClientKit::VessraJSON
