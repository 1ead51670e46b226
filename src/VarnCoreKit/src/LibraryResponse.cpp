/*
 * Decodes the store's library answer, an object whose "items" array must be present, into library
 * items.
 */
#include "VarnCoreKit/LibraryResponse.h"

#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

LibraryResponse LibraryResponse::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return LibraryResponse{.items = decoder.requiredArray("items", LibraryItem::fromJson)};
}
