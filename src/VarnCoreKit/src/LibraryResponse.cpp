#include "VarnCoreKit/LibraryResponse.h"

#include "WireDecoding.h"

using namespace VarnCoreKit;

LibraryResponse LibraryResponse::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "the library");
    const auto items = json.find("items");
    if (items == json.end() || items->is_null()) {
        WireDecoding::fail("items", "required value is missing");
    }
    return LibraryResponse{.items = WireDecoding::topLevelArray<LibraryItem>(*items, LibraryItem::fromJson)};
}
