#pragma once

#include "DorvaleCore/CatalogShelfPolicy.h"

#include <cstdint>
#include <optional>
#include <string>

/// Which products belong on the consumer shelf: by default those with a native (or no)
/// runtime; a local policy file may change the runtime keywords and force single
/// products on or off. The file is read afresh on every call and never written.
namespace DorvaleCore::CatalogShelfPolicyReader {

/// ~/Library/Application Support/Varn/catalog-shelf-policy.json
[[nodiscard]] std::string policyURL();

/// Reads the file once. Never fails: a missing, unreadable or malformed file (a wrongly
/// typed key included) gives the default policy, and so does anything but a regular file
/// of the user's with one name and at most JSONStores::maximumFileBytes.
[[nodiscard]] CatalogShelfPolicy load();

/// `load().isSellable(runtime, productId)`. Never fails: a missing, unreadable or malformed file (a wrongly typed key included)
/// counts as the default policy.
[[nodiscard]] bool isSellable(const std::optional<std::string>& runtime, std::optional<std::int64_t> productId);

}  // namespace DorvaleCore::CatalogShelfPolicyReader
