/*
 * Turns a time point into one of two JSON forms and back; the caller must pass the same coding
 * both ways, since decoding does not guess the form from the value.
 */
#include "AppPathsKit/JSONDateCoding.h"

using namespace AppPathsKit;

PlatformKit::JsonValue AppPathsKit::encodeDate(PlatformKit::TimePoint date, JSONDateCoding coding)
{
    switch (coding) {
    case JSONDateCoding::deferred:
        return PlatformKit::referenceDateSeconds(date);
    case JSONDateCoding::iso8601:
        return PlatformKit::formatISO8601(date);
    }
    return PlatformKit::referenceDateSeconds(date);
}

PlatformKit::TimePoint AppPathsKit::decodeDate(const nlohmann::json& value, JSONDateCoding coding)
{
    switch (coding) {
    case JSONDateCoding::deferred:
        // Whole and fractional numbers both pass, so 0 reads as the start of 2001 UTC.
        if (!value.is_number())
            throw PlatformKit::JsonDecodeError("expected a date as a number of seconds");
        return PlatformKit::fromReferenceDateSeconds(value.get<double>());
    case JSONDateCoding::iso8601:
        // A string that does not parse ends in the same error as a value of another type.
        if (value.is_string()) {
            if (const auto date = PlatformKit::parseISO8601(value.get<std::string>()))
                return *date;
        }
        throw PlatformKit::JsonDecodeError("expected a date as an ISO 8601 string");
    }
    throw PlatformKit::JsonDecodeError("unknown date coding");
}
