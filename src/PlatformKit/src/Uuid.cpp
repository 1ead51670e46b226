#include "PlatformKit/Uuid.h"

#include <uuid/uuid.h>

using namespace PlatformKit;

std::string PlatformKit::newUuidString()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}
