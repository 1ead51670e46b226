/*
 * Builds the feedback store's four kinds of error, each with the field, id or file name concerned
 * as its payload and a message that ends with that payload.
 */
#include "DorvaleCore/FeedbackStoreError.h"

#include "PlatformKit/Text.h"

using namespace DorvaleCore;

// The base class is initialised first, so the message copies payload before it is moved into the
// member.
FeedbackStoreError::FeedbackStoreError(Kind kind, std::string payload, const std::string& prefix)
    : std::runtime_error(prefix + payload)
    , m_kind(kind)
    , m_payload(std::move(payload))
{
}

FeedbackStoreError FeedbackStoreError::invalidField(std::string field)
{
    return {Kind::invalidField, std::move(field), "Required field is empty: "};
}

FeedbackStoreError FeedbackStoreError::notFound(std::string id)
{
    // Lower-cased to match the spelling pathOf gives the file name.
    return {Kind::notFound, PlatformKit::asciiLowercased(id), "Feedback not found: "};
}

FeedbackStoreError FeedbackStoreError::alreadyExists(std::string id)
{
    return {Kind::alreadyExists, PlatformKit::asciiLowercased(id), "Feedback with same ID already exists: "};
}

FeedbackStoreError FeedbackStoreError::invalidData(std::string fileName)
{
    return {Kind::invalidData, std::move(fileName), "Cannot read feedback JSON: "};
}
