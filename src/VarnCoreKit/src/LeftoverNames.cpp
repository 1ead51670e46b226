#include "LeftoverNames.h"

#include "PlatformKit/Uuid.h"

#include <cctype>

using namespace VarnCoreKit;

namespace {

std::string named(std::string_view prefix, std::string_view destinationName)
{
    return std::string(prefix) + std::string(destinationName) + "-" + PlatformKit::newUuidString();
}

bool isNamed(std::string_view entry, std::string_view prefix, std::string_view destinationName)
{
    if (!entry.starts_with(prefix)) {
        return false;
    }
    entry.remove_prefix(prefix.size());
    if (!entry.starts_with(destinationName)) {
        return false;
    }
    entry.remove_prefix(destinationName.size());
    return entry.starts_with('-') && LeftoverNames::isUuid(entry.substr(1));
}

}  // namespace

std::string LeftoverNames::staging(std::string_view destinationName)
{
    return named(".unzip-", destinationName);
}

std::string LeftoverNames::backup(std::string_view destinationName)
{
    return named(".backup-", destinationName);
}

bool LeftoverNames::isStagingOf(std::string_view entry, std::string_view destinationName)
{
    return isNamed(entry, ".unzip-", destinationName);
}

bool LeftoverNames::isBackupOf(std::string_view entry, std::string_view destinationName)
{
    return isNamed(entry, ".backup-", destinationName);
}

bool LeftoverNames::isUuid(std::string_view text)
{
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}
