/*
 * Converts customer feedback records to and from JSON, with the enum fields stored as short fixed
 * texts. Each enum here has one switch that gives its text, and the way back searches that enum's
 * list of cases through the same switch, so the spelling lives in one place. Writing leaves an
 * unset category or sentiment out of the object. Reading takes their absence as unset, but fails
 * on a text outside the known cases.
 */
#include "DorvaleCore/CustomerFeedback.h"

#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Uuid.h"

using namespace DorvaleCore;
using PlatformKit::JsonDecodeError;
using PlatformKit::JsonDecoder;

namespace {

// Calls the rawValue overload of the enum for each listed case, so a new enumerator must be added
// to its array as well as to the switch before it can be read back. The comparison is exact: "Bug"
// does not match "bug".
template <class Enum, std::size_t Count>
std::optional<Enum> fromRaw(const std::array<Enum, Count>& all, std::string_view raw)
{
    for (const Enum value : all) {
        if (rawValue(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

/// The member's raw value as one of the cases; a text outside them fails at its path.
template <class Enum, std::size_t Count>
Enum decodeRaw(const JsonDecoder& member, const std::array<Enum, Count>& all)
{
    const std::string raw = member.string();
    if (const std::optional<Enum> value = fromRaw(all, raw)) {
        return *value;
    }
    // The error carries the member's path and the text that was found, so a caller can tell which
    // field was wrong and what it held.
    throw JsonDecodeError(JsonDecodeError::Kind::invalid, member.path(), JsonDecodeError::Expected::string, raw);
}

}  // namespace

std::string_view DorvaleCore::rawValue(FeedbackCategory category)
{
    switch (category) {
    case FeedbackCategory::bug:
        return "bug";
    case FeedbackCategory::featureRequest:
        return "feature-request";
    case FeedbackCategory::praise:
        return "praise";
    case FeedbackCategory::churnReason:
        return "churn-reason";
    case FeedbackCategory::question:
        return "question";
    case FeedbackCategory::other:
        return "other";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return "other";
}

std::optional<FeedbackCategory> DorvaleCore::feedbackCategoryFromRawValue(std::string_view raw)
{
    return fromRaw(allFeedbackCategories, raw);
}

std::string_view DorvaleCore::rawValue(FeedbackSentiment sentiment)
{
    switch (sentiment) {
    case FeedbackSentiment::positive:
        // The stored texts are the short forms, so a document that spells out "positive" is
        // refused on reading.
        return "pos";
    case FeedbackSentiment::neutral:
        return "neu";
    case FeedbackSentiment::negative:
        return "neg";
    }
    return "neu";
}

std::optional<FeedbackSentiment> DorvaleCore::feedbackSentimentFromRawValue(std::string_view raw)
{
    return fromRaw(allFeedbackSentiments, raw);
}

std::string_view DorvaleCore::rawValue(FeedbackStatus status)
{
    switch (status) {
    case FeedbackStatus::new_:
        // The enumerator ends in an underscore because new is a C++ keyword; the stored text does
        // not.
        return "new";
    case FeedbackStatus::triaged:
        return "triaged";
    case FeedbackStatus::linked:
        return "linked";
    case FeedbackStatus::closed:
        return "closed";
    }
    return "new";
}

std::optional<FeedbackStatus> DorvaleCore::feedbackStatusFromRawValue(std::string_view raw)
{
    return fromRaw(allFeedbackStatuses, raw);
}

PlatformKit::JsonValue CustomerFeedback::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    // The shared format has the id in upper case whatever case the record was given.
    json["id"] = PlatformKit::canonicalUuid(id).value_or(id);
    json["slug"] = slug;
    json["text"] = text;
    json["source"] = source;
    if (category) {
        json["category"] = std::string(rawValue(*category));
    }
    if (sentiment) {
        json["sentiment"] = std::string(rawValue(*sentiment));
    }
    json["tags"] = tags;
    json["featureCandidate"] = featureCandidate;
    json["status"] = std::string(rawValue(status));
    return json;
}

// An exception from any member leaves before the return, so the caller gets a complete record or
// none.
CustomerFeedback CustomerFeedback::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    CustomerFeedback feedback;
    feedback.id = decoder.requiredUuid("id");
    feedback.slug = decoder.requiredString("slug");
    feedback.text = decoder.requiredString("text");
    feedback.source = decoder.requiredString("source");
    if (const auto member = decoder.optional("category")) {
        feedback.category = decodeRaw(*member, allFeedbackCategories);
    }
    if (const auto member = decoder.optional("sentiment")) {
        feedback.sentiment = decodeRaw(*member, allFeedbackSentiments);
    }
    feedback.tags = decoder.requiredStringArray("tags");
    feedback.featureCandidate = decoder.requiredBool("featureCandidate");
    // Asked for as required, since a record has no unset status as it has an unset category or
    // sentiment.
    feedback.status = decodeRaw(decoder.required("status"), allFeedbackStatuses);
    return feedback;
}
