/*
 * Makes random UUID strings and checks given ones, writing both in the same upper-case form so
 * they can be compared as text.
 */
#include "PlatformKit/Uuid.h"

#include <uuid/uuid.h>

using namespace PlatformKit;

std::string PlatformKit::newUuidString()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters and the terminating NUL.
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

std::optional<std::string> PlatformKit::canonicalUuid(std::string_view text)
{
    // Checked before the copy becomes a C string: parsing stops at a NUL, so a valid UUID followed
    // by a NUL and more bytes would otherwise pass.
    if (text.size() != 36) {
        return std::nullopt;
    }
    const std::string terminated(text);
    uuid_t uuid;
    if (uuid_parse(terminated.c_str(), uuid) != 0) {
        return std::nullopt;
    }
    char canonical[37];
    uuid_unparse_upper(uuid, canonical);
    return std::string(canonical);
}
