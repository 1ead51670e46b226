#pragma once

#include "AppPathsKit/JSONDateCoding.h"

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
        return {{"title", title}, {"link", link}, {"createdAt", AppPathsKit::encodeDate(createdAt, coding)}};
    }
    static Note fromJson(const nlohmann::json& json, AppPathsKit::JSONDateCoding coding)
    {
        return {PlatformKit::JsonField::requiredString(json, "title"), PlatformKit::JsonField::requiredString(json, "link"),
                AppPathsKit::decodeDate(json.at("createdAt"), coding)};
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
        if (!json.is_object() || !json.contains("revision") || !json.at("revision").is_number_unsigned())
            throw PlatformKit::JsonDecodeError("\"revision\" must be an unsigned integer");
        return {json.at("revision").get<std::uint64_t>(), PlatformKit::JsonField::requiredInt(json, "counter"),
                PlatformKit::JsonField::requiredString(json, "theme")};
    }
};

}  // namespace AppPathsKitTest
