/*
 * Forwards each text lookup to LocalizationKit, which keeps that dependency out of Localized.h.
 */
#include "Localized.h"

#include "LocalizationKit/CLILocalization.h"

using namespace VarnCoreKit;

std::string Localized::format(const std::string& key, const std::vector<std::string>& arguments)
{
    return LocalizationKit::CLILocalization::format(key, arguments);
}
