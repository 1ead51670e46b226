/*
 * Converts property lists to and from JSON with libplist, and changes single keys of a stored
 * list. Reading parses bytes into a plist tree and walks it with toJson; writing builds a tree
 * with toPlist, which writeNode encodes and passes to writeFileAtomically. Changing one key edits
 * the parsed tree directly instead of going through JSON, so the other entries keep types that
 * JSON cannot express, such as dates and data. Trees are held by PlistPtr and buffers handed out
 * by the library by CBuffer, so an exception part way releases both.
 */
#include "PlatformKit/PropertyList.h"

#include "PlatformKit/Base64.h"
#include "PlatformKit/Dates.h"
#include "PlatformKit/FileSystem.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace PlatformKit;

namespace {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Strings and encoded buffers from the library are allocated with malloc, so they are released
// with free and not delete.
struct CFreeDeleter {
    void operator()(char* buffer) const { std::free(buffer); }
};
using CBuffer = std::unique_ptr<char, CFreeDeleter>;

// Recursive, and only borrows the node: children stay owned by the tree. The mapping does not run
// backwards for every type: dates and data become strings and a UID becomes a plain number, so
// toPlist would make string and integer nodes of them.
nlohmann::json toJson(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        // The library keeps every integer as 64 raw bits; the format's integers are signed.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // For example, 64 set bits come out as -1.
        return static_cast<std::int64_t>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* raw = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING) {
            plist_get_string_val(node, &raw);
        } else {
            plist_get_key_val(node, &raw);
        }
        const CBuffer text(raw);
        // A null from the library is read as an empty string, since constructing std::string from
        // null is undefined.
        return text ? std::string(text.get()) : std::string();
    }
    case PLIST_ARRAY: {
        nlohmann::json array = nlohmann::json::array();
        const std::uint32_t count = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < count; ++i) {
            array.push_back(toJson(plist_array_get_item(node, i)));
        }
        return array;
    }
    case PLIST_DICT: {
        nlohmann::json object = nlohmann::json::object();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (iterator != nullptr) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &value);
            // The key is a copy that is ours to free, while the value still belongs to the
            // dictionary. Both stay null once the entries are used up, which is what ends the
            // loop.
            const CBuffer key(rawKey);
            if (!key || value == nullptr) {
                break;
            }
            object[std::string(key.get())] = toJson(value);
        }
        std::free(iterator);
        return object;
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // The two parts are joined into one number: 10 seconds and 500000 microseconds give 10.5.
        return formatISO8601(fromReferenceDateSeconds(seconds + microseconds / 1e6));
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        const CBuffer data(raw);
        // The length is passed along because data may contain zero bytes; JSON has no type for raw
        // bytes, hence the Base64 text.
        return base64Encode(data ? std::string_view(data.get(), length) : std::string_view());
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return value;
    }
    case PLIST_NONE:
        return nullptr;
    }
    return nullptr;
}

// Returns a new tree that the caller owns. The path is used only in error texts. A null at any
// depth throws, and the PlistPtr of each level then frees what was built so far.
PlistPtr toPlist(const nlohmann::json& value, const std::string& path)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return PlistPtr(plist_new_bool(value.get<bool>() ? 1 : 0));
    case nlohmann::json::value_t::number_integer:
        return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(value.get<std::int64_t>())));
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // toJson reads integers as signed, so a larger number would come back negative:
        // 9223372036854775807 is accepted, 9223372036854775808 is refused.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw FileError("Cannot write " + path + ": the integer " + std::to_string(number) +
                            " does not fit a property list");
        }
        return PlistPtr(plist_new_uint(number));
    }
    case nlohmann::json::value_t::number_float:
        return PlistPtr(plist_new_real(value.get<double>()));
    case nlohmann::json::value_t::string:
        return PlistPtr(plist_new_string(value.get_ref<const std::string&>().c_str()));
    case nlohmann::json::value_t::array: {
        PlistPtr array(plist_new_array());
        for (const auto& element : value) {
            // The array takes ownership of the appended node, hence the release. The element is
            // converted first, so if that throws the array is still freed by its own pointer.
            plist_array_append_item(array.get(), toPlist(element, path).release());
        }
        return array;
    }
    case nlohmann::json::value_t::object: {
        PlistPtr dict(plist_new_dict());
        for (const auto& [key, element] : value.items()) {
            plist_dict_set_item(dict.get(), key.c_str(), toPlist(element, path).release());
        }
        return dict;
    }
    case nlohmann::json::value_t::binary: {
        const auto& bytes = value.get_binary();
        return PlistPtr(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        break;
    }
    throw FileError("Cannot write " + path + ": a property list cannot hold null");
}

// Leaves the tree with the caller. The encoded bytes are complete in memory before the file is
// touched, so a failed encoding, seen as a buffer that is still null, leaves the file as it was.
void writeNode(const std::string& path, plist_t root, PropertyListFormat format)
{
    char* raw = nullptr;
    std::uint32_t length = 0;
    switch (format) {
    case PropertyListFormat::xml:
        plist_to_xml(root, &raw, &length);
        break;
    case PropertyListFormat::binary:
        plist_to_bin(root, &raw, &length);
        break;
    }
    const CBuffer bytes(raw);
    if (!bytes) {
        throw FileError("Cannot write " + path + ": the value cannot be encoded as a property list");
    }
    writeFileAtomically(path, std::string_view(bytes.get(), length));
}

}  // namespace

// The root may be of any type, not just a dictionary. The upper size limit protects the cast to
// the library's 32-bit length: 4294967296 bytes would otherwise be passed as 0.
std::optional<nlohmann::json> PlatformKit::parsePropertyList(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr) {
        return std::nullopt;
    }
    const PlistPtr owner(root);
    return toJson(root);
}

// No bytes from the file and bytes that do not parse both give nothing, so a caller cannot tell
// them apart by the result.
std::optional<nlohmann::json> PlatformKit::readPropertyList(const std::string& path)
{
    const auto bytes = readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return parsePropertyList(*bytes);
}

// Sets the key when a value is given and removes it otherwise. The result is false only when there
// was no such key to remove, and then nothing is written; a set writes the file even if the value
// is the same as before. The given format applies to a new file only, an existing one keeps its
// own.
bool PlatformKit::updatePropertyListKey(const std::string& path, const std::string& key,
                                        const std::optional<nlohmann::json>& value, PropertyListFormat newFileFormat,
                                        std::size_t maximumBytes)
{
    const std::optional<std::string> bytes = readOwnRegularFileIfExists(path, maximumBytes);
    PlistPtr root;
    PropertyListFormat format = newFileFormat;
    if (bytes) {
        plist_t parsed = nullptr;
        // An existing file that is empty or too long is not parsed and so is refused below; it is
        // not treated like a missing file, which starts from an empty dictionary.
        if (!bytes->empty() && bytes->size() <= std::numeric_limits<std::uint32_t>::max()) {
            plist_from_memory(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &parsed);
        }
        root.reset(parsed);
        if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
            // Someone else's file that we do not understand: never replace it with our one key.
            throw FileError("Cannot change " + path + ": the file is not a property list of keys and values; it is left as it is");
        }
        format = plist_is_binary(bytes->data(), static_cast<std::uint32_t>(bytes->size())) != 0 ? PropertyListFormat::binary
                                                                                           : PropertyListFormat::xml;
    } else {
        root.reset(plist_new_dict());
    }

    if (value) {
        // Converted before the file's tree is touched: a value that cannot be stored changes nothing.
        PlistPtr node = toPlist(*value, path);
        // Replaces an entry of the same key, and the dictionary takes over the node.
        plist_dict_set_item(root.get(), key.c_str(), node.release());
    } else {
        // With no file the dictionary is new and empty, so a removal ends here and creates no
        // file.
        if (plist_dict_get_item(root.get(), key.c_str()) == nullptr) {
            return false;
        }
        plist_dict_remove_item(root.get(), key.c_str());
    }
    writeNode(path, root.get(), format);
    return true;
}

// The whole value is converted before anything is written, so one that a property list cannot hold
// leaves an existing file alone.
void PlatformKit::writePropertyList(const std::string& path, const nlohmann::json& value, PropertyListFormat format)
{
    const PlistPtr root = toPlist(value, path);
    writeNode(path, root.get(), format);
}
