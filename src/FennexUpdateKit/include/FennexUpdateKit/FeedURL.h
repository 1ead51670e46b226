#pragma once

#include "LocalizationKit/Bundle.h"

#include <optional>
#include <string>

/// The two Info.plist values the updater reads itself, read anew on every call. A
/// present but empty text counts as present; a value of another type as absent.
namespace FennexUpdateKit::FeedURL {

/// "FXFeedURL".
[[nodiscard]] std::optional<std::string> current(const LocalizationKit::Bundle& bundle);
/// "FXPublicEDKey": the base64 Ed25519 key that every installed release must be signed by.
[[nodiscard]] std::optional<std::string> publicEDKey(const LocalizationKit::Bundle& bundle);

}  // namespace FennexUpdateKit::FeedURL
