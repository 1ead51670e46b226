/*
 * Looks up one string in the top-level dictionary of a property list, without converting the rest
 * of the tree.
 */
#include "PlatformKit/PropertyList.h"

#include "PlatformKit/FileSystem.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace PlatformKit;

std::optional<std::string> PlatformKit::readPropertyListText(const std::string& path, const std::string& key)
{
    const auto bytes = readFile(path);
    return bytes ? propertyListText(*bytes, key) : std::nullopt;
}

// Gives nothing unless the root is a dictionary and the key holds a string; a number or date is
// not turned into text. An empty string that is stored is returned as such.
std::optional<std::string> PlatformKit::propertyListText(const std::string& bytes, const std::string& key)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Declared before the checks so that each early return frees the tree; a null root is never
    // passed to the deleter.
    const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) {
        return std::nullopt;
    }
    const plist_t node = plist_dict_get_item(root, key.c_str());
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    char* raw = nullptr;
    plist_get_string_val(node, &raw);
    if (raw == nullptr) {
        return std::nullopt;
    }
    std::string text(raw);
    std::free(raw);
    return text;
}
