#pragma once

#include <optional>
#include <string>

/// The Ed25519 key an installed app names for its updates.
namespace DorvaleCore::FennexPublicKey {

/// The FXPublicEDKey (base64 of the raw public key) of the app bundle's Info.plist;
/// absent when it declares none or the Info.plist cannot be read. Present, as the empty
/// text, when the value is not a text, so that such a key is refused as unusable
/// rather than skipped.
[[nodiscard]] std::optional<std::string> declaredBy(const std::string& appPath);

}  // namespace DorvaleCore::FennexPublicKey
