/*
 * Reads the update feed's address and the public signing key from a bundle's information, absent
 * when not declared.
 */
#include "FennexUpdateKit/FeedURL.h"

using namespace FennexUpdateKit;

std::optional<std::string> FeedURL::current(const LocalizationKit::Bundle& bundle)
{
    return bundle.infoString("FXFeedURL");
}

std::optional<std::string> FeedURL::publicEDKey(const LocalizationKit::Bundle& bundle)
{
    return bundle.infoString("FXPublicEDKey");
}
