/*
 * Two small records that tests store as JSON and read back, compared as whole values through their
 * defaulted equality. Both offer the same toJson and fromJson pair taking a date coding, which
 * only Note uses. Every field is required when reading, so the member defaults serve new records
 * and not incomplete files.
 */
#pragma once

#include "AppPathsKit/JSONDateCoding.h"

#include "PlatformKit/JsonDecoder.h"

#include <cstdint>
#include <string>

namespace AppPathsKitTest {

// A record with a date and a slash, for the plain store.
struct Note {
    std::string title;
    std::string link;
    PlatformKit::TimePoint createdAt{};

    bool operator==(const Note&) const = default;

    PlatformKit::JsonValue toJson(AppPathsKit::JSONDateCoding coding) const
    {
        // The coding decides the stored form of the date, so fromJson must be given the same one.
        return {{"title", title}, {"link", link}, {"createdAt", AppPathsKit::encodeDate(createdAt, coding)}};
    }
    static Note fromJson(const nlohmann::json& json, AppPathsKit::JSONDateCoding coding)
    {
        const PlatformKit::JsonDecoder decoder(json);
        return {decoder.requiredString("title"), decoder.requiredString("link"),
                decoder.required("createdAt", [coding](const nlohmann::json& date) {
                    return AppPathsKit::decodeDate(date, coding);
                })};
    }
};

// A revisioned settings record, for the locked store and its probe.
struct Settings {
    std::uint64_t revision = 0;
    std::int64_t counter = 0;
    std::string theme = "light";

    bool operator==(const Settings&) const = default;

    PlatformKit::JsonValue toJson(AppPathsKit::JSONDateCoding) const
    {
        return {{"revision", revision}, {"counter", counter}, {"theme", theme}};
    }
    static Settings fromJson(const nlohmann::json& json, AppPathsKit::JSONDateCoding)
    {
        const PlatformKit::JsonDecoder decoder(json);
        const auto revision = decoder.required("revision", [](const nlohmann::json& value) {
            // Checked before get, because nlohmann's get converts between number types without an
            // error: -1 would become 18446744073709551615 and 1.5 would become 1.
            if (!value.is_number_unsigned())
                throw PlatformKit::JsonDecodeError("not an unsigned 64-bit revision");
            return value.get<std::uint64_t>();
        });
        return {revision, decoder.requiredInt("counter"), decoder.requiredString("theme")};
    }
};

}  // namespace AppPathsKitTest
