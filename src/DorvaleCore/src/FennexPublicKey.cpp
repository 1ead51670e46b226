/*
 * Reads the public key an application declares in its Info.plist: no plist or no key gives
 * nothing, while a key that is not a string gives an empty string and so still counts as declared.
 */
#include "DorvaleCore/FennexPublicKey.h"

#include "AppScanKit/AppScan.h"

using namespace DorvaleCore;

std::optional<std::string> FennexPublicKey::declaredBy(const std::string& appPath)
{
    const auto info = AppScanKit::AppScan::infoPlist(appPath + "/Contents/Info.plist");
    if (!info) {
        return std::nullopt;
    }
    const auto key = info->find("FXPublicEDKey");
    if (key == info->end()) {
        return std::nullopt;
    }
    return key->is_string() ? key->get<std::string>() : std::string();
}
