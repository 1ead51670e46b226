/*
 * Keeps the labels of running activities for each product, every one under its own token, so that
 * overlapping activities of one product end independently. The caller keeps the token from begin()
 * and hands it to end() with the same product id; label() and isBusy() read what is left.
 */
#include "VarnCoreKit/ProductActivityBook.h"

#include "Localized.h"

#include "PlatformKit/Uuid.h"

#include <algorithm>

using namespace VarnCoreKit;

bool ProductActivityBook::isBusy() const
{
    return std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return !entry.second.empty(); });
}

std::string ProductActivityBook::begin(std::int64_t productId, std::string label)
{
    std::string token = PlatformKit::newUuidString();
    entries[productId][token] = std::move(label);
    return token;
}

void ProductActivityBook::end(std::int64_t productId, const std::string& token)
{
    const auto found = entries.find(productId);
    if (found == entries.end()) {
        return;
    }
    found->second.erase(token);
    // Dropping the emptied product keeps the map from growing with each product that was once
    // busy.
    if (found->second.empty()) {
        entries.erase(found);
    }
}

std::optional<std::string> ProductActivityBook::label(std::int64_t productId) const
{
    const auto found = entries.find(productId);
    if (found == entries.end() || found->second.empty()) {
        return std::nullopt;
    }
    if (found->second.size() == 1) {
        return found->second.begin()->second;
    }
    return Localized::format("ProductActivityBook.return", {std::to_string(found->second.size())});
}
