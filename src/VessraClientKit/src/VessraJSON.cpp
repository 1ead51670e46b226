/*
 * Converts the client's records to and from JSON. Decoding goes from parse() to a decode()
 * specialization, which hands one of the read functions to decodeWith(); lists run the same read
 * function over their elements. Encoding builds the objects by hand under the same key names, so a
 * key renamed on one side must be renamed on the other. Optional fields that are unset are left
 * out when encoding and come back unset when decoded.
 */
#include "VessraClientKit/VessraJSON.h"

#include "HelperDecoding.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"

using namespace VessraClientKit;

namespace {

// Braced initializers run in the order written, so with several bad keys the failure reported is
// that of the first one read. A tenant that does not say whether it is active counts as inactive.
VessraTenantSummary readTenant(const PlatformKit::JsonDecoder& reader)
{
    return VessraTenantSummary{
        .id = reader.requiredString("id"),
        .name = reader.requiredString("name"),
        .slug = reader.requiredString("slug"),
        .purpose = reader.optionalString("purpose").value_or(""),
        .agentIDs = reader.stringArray("agentIDs"),
        .isActive = reader.optionalBool("isActive").value_or(false),
        .rootPaths = reader.stringArray("rootPaths"),
    };
}

// Only the ID is required. An agent without "enabled" counts as enabled, the opposite of the
// default for a tenant's "isActive".
VessraAgentSummary readAgent(const PlatformKit::JsonDecoder& reader)
{
    return VessraAgentSummary{
        .id = reader.requiredString("id"),
        .name = reader.optionalString("name").value_or(""),
        .executablePath = reader.optionalString("executablePath").value_or(""),
        .enabled = reader.optionalBool("enabled").value_or(true),
    };
}

VessraCredentialLocator readLocator(const PlatformKit::JsonDecoder& reader)
{
    return VessraCredentialLocator{
        .providerID = reader.requiredString("providerID"),
        .itemID = reader.requiredString("itemID"),
        .path = reader.requiredString("path"),
    };
}

// Only "id" is required at the top level. Absent texts become empty, while the secret flag,
// locator, owner and archive date stay unset, so a caller can tell "not stated" from a stated
// value.
VessraCard readCard(const PlatformKit::JsonDecoder& reader)
{
    VessraCard card;
    card.id = reader.requiredString("id");
    card.name = reader.optionalString("name").value_or("");
    card.kind = reader.optionalString("kind").value_or("");
    card.account = reader.optionalString("account").value_or("");
    card.host = reader.optionalString("host").value_or("");
    // Kept optional instead of defaulted: false says that no secret is stored, unset says that the
    // reply did not tell.
    card.secretStored = reader.optionalBool("secretStored");
    // The locator may be absent as a whole, but once present it must have all three of its keys,
    // or the card fails to decode.
    if (const std::optional<PlatformKit::JsonDecoder> locator = reader.optional("locator")) {
        card.locator = readLocator(*locator);
    }
    if (const std::optional<std::string> owner = reader.optionalString("ownerTenantID")) {
        // A blank owner is treated as no owner, so code that tests ownerTenantID never gets an
        // empty ID from here: "  " leaves it unset and " t1 " becomes "t1".
        if (std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*owner); !trimmed.empty()) {
            card.ownerTenantID = std::move(trimmed);
        }
    }
    card.archivedAt = reader.optionalDate("archivedAt");
    card.managementState = reader.optionalString("managementState").value_or("");
    card.tags = reader.stringArray("tags");
    return card;
}

VessraCredentialContext readContext(const PlatformKit::JsonDecoder& reader)
{
    return VessraCredentialContext{
        .tenantID = reader.requiredString("tenantID"),
        .credentialID = reader.requiredString("credentialID"),
        .agentID = reader.requiredString("agentID"),
    };
}

// "allowed" is required, so a reply without a decision fails to decode instead of passing as a
// refusal. Level and reason are extra detail and may be unset.
VessraAccessCheck readCheck(const PlatformKit::JsonDecoder& reader)
{
    return VessraAccessCheck{
        .credentialID = reader.requiredString("credentialID"),
        .credentialName = reader.requiredString("credentialName"),
        .agentID = reader.requiredString("agentID"),
        .tenantID = reader.requiredString("tenantID"),
        .allowed = reader.requiredBool("allowed"),
        .level = reader.optionalString("level"),
        .reason = reader.optionalString("reason"),
    };
}

// Shared path of the decode() specializations: the read function runs inside decodingHelperJson(),
// so error handling stays in one place. The return type is deduced from what the read function
// returns.
template <typename Read>
auto decodeWith(const nlohmann::json& value, Read read)
{
    return decodingHelperJson([&] { return PlatformKit::JsonDecoder(value).as(read); });
}

// Starts from an explicit array, so an empty list is written as [] and not as null.
PlatformKit::JsonValue stringList(const std::vector<std::string>& strings)
{
    PlatformKit::JsonValue array = PlatformKit::JsonValue::array();
    for (const std::string& value : strings) {
        array.push_back(value);
    }
    return array;
}

}  // namespace

nlohmann::json VessraJSON::parse(std::string_view text)
{
    // Deliberately not the parser's own message: it quotes the text, which may be a secret.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    // With exceptions turned off, the parser reports a syntax error, or an empty text, as a
    // discarded value. It has to be caught here, before a caller takes it for data.
    if (value.is_discarded()) {
        throw VessraDecodingError(VessraDecodingError::Kind::dataCorrupted, {}, "JSON");
    }
    return value;
}

template <> VessraTenantSummary VessraJSON::decode(const nlohmann::json& value) { return decodeWith(value, readTenant); }
template <> VessraAgentSummary VessraJSON::decode(const nlohmann::json& value) { return decodeWith(value, readAgent); }
template <> VessraCredentialLocator VessraJSON::decode(const nlohmann::json& value) { return decodeWith(value, readLocator); }
template <> VessraCard VessraJSON::decode(const nlohmann::json& value) { return decodeWith(value, readCard); }
// A pin is a bare JSON string, not an object, so the decoder's own string method serves as the
// read function and the result is wrapped afterwards.
template <> VessraCard::Pin VessraJSON::decode(const nlohmann::json& value) { return VessraCard::Pin(decodeWith(value, &PlatformKit::JsonDecoder::string)); }
template <> VessraCredentialContext VessraJSON::decode(const nlohmann::json& value) { return decodeWith(value, readContext); }
template <> VessraAccessCheck VessraJSON::decode(const nlohmann::json& value) { return decodeWith(value, readCheck); }

// A list is decoded as a whole: one bad element fails the call, and no partial list is returned.
template <> std::vector<VessraTenantSummary> VessraJSON::decode(const nlohmann::json& value)
{
    return decodeWith(value, [](const PlatformKit::JsonDecoder& list) { return list.map(readTenant); });
}

template <> std::vector<VessraAgentSummary> VessraJSON::decode(const nlohmann::json& value)
{
    return decodeWith(value, [](const PlatformKit::JsonDecoder& list) { return list.map(readAgent); });
}

template <> std::vector<VessraCard> VessraJSON::decode(const nlohmann::json& value)
{
    return decodeWith(value, [](const PlatformKit::JsonDecoder& list) { return list.map(readCard); });
}

// All fields are written, even empty ones. "isActive" is therefore explicit and does not lean on
// the default in readTenant().
PlatformKit::JsonValue VessraJSON::encode(const VessraTenantSummary& tenant)
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = tenant.id;
    object["name"] = tenant.name;
    object["slug"] = tenant.slug;
    object["purpose"] = tenant.purpose;
    object["agentIDs"] = stringList(tenant.agentIDs);
    object["isActive"] = tenant.isActive;
    object["rootPaths"] = stringList(tenant.rootPaths);
    return object;
}

// "enabled" must be written even when false, because readAgent() takes an absent key as true and a
// disabled agent would come back enabled.
PlatformKit::JsonValue VessraJSON::encode(const VessraAgentSummary& agent)
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = agent.id;
    object["name"] = agent.name;
    object["executablePath"] = agent.executablePath;
    object["enabled"] = agent.enabled;
    return object;
}

PlatformKit::JsonValue VessraJSON::encode(const VessraCredentialLocator& locator)
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["providerID"] = locator.providerID;
    object["itemID"] = locator.itemID;
    object["path"] = locator.path;
    return object;
}

// Plain texts and tags are written even when empty; the four optional fields appear only when set.
// A card whose secretStored is false gets "secretStored": false, and one where it is unset gets no
// such key.
PlatformKit::JsonValue VessraJSON::encode(const VessraCard& card)
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = card.id;
    object["name"] = card.name;
    object["kind"] = card.kind;
    object["account"] = card.account;
    object["host"] = card.host;
    if (card.secretStored) {
        object["secretStored"] = *card.secretStored;
    }
    if (card.locator) {
        // The overload for locators builds the nested object that readLocator() reads back.
        object["locator"] = encode(*card.locator);
    }
    if (card.ownerTenantID) {
        object["ownerTenantID"] = *card.ownerTenantID;
    }
    if (card.archivedAt) {
        // The date travels as ISO 8601 text, the counterpart of the optionalDate() call in
        // readCard().
        object["archivedAt"] = PlatformKit::formatISO8601(*card.archivedAt);
    }
    object["managementState"] = card.managementState;
    object["tags"] = stringList(card.tags);
    return object;
}

// Gives a bare string value, matching the decoder for pins.
PlatformKit::JsonValue VessraJSON::encode(const VessraCard::Pin& pin)
{
    return PlatformKit::JsonValue(pin.rawValue());
}

PlatformKit::JsonValue VessraJSON::encode(const VessraCredentialContext& context)
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["tenantID"] = context.tenantID;
    object["credentialID"] = context.credentialID;
    object["agentID"] = context.agentID;
    return object;
}

// The decision is always written; level and reason are left out when unset, so decoding restores
// them as unset and not as empty texts.
PlatformKit::JsonValue VessraJSON::encode(const VessraAccessCheck& check)
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["credentialID"] = check.credentialID;
    object["credentialName"] = check.credentialName;
    object["agentID"] = check.agentID;
    object["tenantID"] = check.tenantID;
    object["allowed"] = check.allowed;
    if (check.level) {
        object["level"] = *check.level;
    }
    if (check.reason) {
        object["reason"] = *check.reason;
    }
    return object;
}
