/*
 * Maps numeric product IDs to bundle identifiers and carries that map inside an app bundle as a
 * JSON resource. load builds it by scanning an apps folder, embed writes it through jsonData, and
 * loadBundled or loadFromAppBundle read it back through map. Reading is lenient: a missing or
 * undecodable file yields an empty index, so callers cannot tell it from a file with no entries.
 * map itself throws on bad JSON.
 */
#include "InteropKit/FennexProductIndex.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/SymbolicLink.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

using namespace InteropKit;

namespace {

// Reads binding.product_id. A missing file, bad JSON or a wrong type all give nullopt, so one
// broken folder cannot stop the scan in load.
std::optional<std::int64_t> readProductId(const std::string& directory)
{
    const auto bytes = PlatformKit::readFile(PlatformKit::appendingPathComponent(directory, "varn-product.json"));
    if (!bytes) {
        return std::nullopt;
    }
    try {
        const nlohmann::json value = PlatformKit::parseJson(*bytes);
        return PlatformKit::JsonDecoder(value).requiredObject("binding").requiredInt("product_id");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> bundleID(const std::string& directory)
{
    const auto plist = PlatformKit::readPropertyList(
        PlatformKit::appendingPathComponent(PlatformKit::appendingPathComponent(directory, "Packaging"), "Info.plist"));
    if (!plist || !plist->is_object()) {
        return std::nullopt;
    }
    const auto found = plist->find("CFBundleIdentifier");
    if (found == plist->end() || !found->is_string() || found->get<std::string>().empty()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

}  // namespace

// A folder enters the index only if it has both a product ID and a non-empty bundle identifier. An
// apps root that cannot be listed gives an empty index.
FennexProductIndex::Index FennexProductIndex::load(const std::string& appsRoot, const NameOrder& order)
{
    auto names = PlatformKit::directoryEntries(appsRoot);
    if (!names) {
        return {};
    }
    // The order matters because the first folder to claim a product ID normally keeps it; names
    // the caller's order calls equal stay in listing order.
    std::stable_sort(names->begin(), names->end(),
                     [&](const std::string& a, const std::string& b) { return order(a, b) < 0; });
    Index index;
    for (const std::string& name : *names) {
        if (name.ends_with("-ios")) {
            continue;
        }
        const std::string directory = PlatformKit::appendingPathComponent(appsRoot, name);
        const auto productId = readProductId(directory);
        if (!productId) {
            continue;
        }
        auto identifier = bundleID(directory);
        if (!identifier) {
            continue;
        }
        // A "-tarko" folder replaces an earlier claim. If alpha and alpha-tarko both declare
        // product 7, alpha-tarko wins in either order: it overwrites alpha, or alpha finds 7
        // taken. Among several such folders the last one wins.
        if (!index.contains(*productId) || name.ends_with("-tarko")) {
            index[*productId] = std::move(*identifier);
        }
    }
    return index;
}

// An entry comes out as {"productId":7,"bundleID":"com.example.app"}; a sorting JSON object would
// put bundleID first. An empty index gives [].
std::string FennexProductIndex::jsonData(const Index& index)
{
    // Ordered: the keys keep the record's field order, as the encoder writes them.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& [productId, identifier] : index) {
        nlohmann::ordered_json entry;
        entry["productId"] = productId;
        entry["bundleID"] = identifier;
        array.push_back(std::move(entry));
    }
    return array.dump();
}

// One entry with a missing or mistyped field throws and rejects the whole text. Entries with an
// empty bundleID are dropped, and for a repeated productId the last non-empty one wins, unlike the
// first-wins rule in load.
FennexProductIndex::Index FennexProductIndex::map(std::string_view json)
{
    const nlohmann::json value = PlatformKit::parseJson(json);
    const PlatformKit::JsonDecoder decoder(value);
    decoder.requireArray();
    std::vector<Entry> entries;
    for (const PlatformKit::JsonDecoder& element : decoder.elements()) {
        entries.push_back(Entry{element.requiredInt("productId"), element.requiredString("bundleID")});
    }
    Index index;
    for (Entry& entry : entries) {
        if (!entry.bundleID.empty()) {
            index[entry.productId] = std::move(entry.bundleID);
        }
    }
    return index;
}

namespace {

FennexProductIndex::Index readIndexFile(const std::optional<std::string>& path)
{
    if (!path) {
        return {};
    }
    const auto bytes = PlatformKit::readFile(*path);
    if (!bytes) {
        return {};
    }
    try {
        return FennexProductIndex::map(*bytes);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

FennexProductIndex::Index FennexProductIndex::loadBundled(const LocalizationKit::Bundle& bundle)
{
    return readIndexFile(bundle.pathForResource(std::string(resourceName), std::string(resourceExtension)));
}

// Walks up the path text without touching the disk or resolving links. From
// /Applications/Demo.app/Contents/MacOS/tool the fourth location examined is Demo.app, which is
// returned; with nested bundles the innermost wins.
std::optional<std::string> FennexProductIndex::enclosingAppBundle(const std::string& executablePath)
{
    std::filesystem::path location = std::filesystem::path(executablePath).lexically_normal();
    // With a trailing slash the last component is empty and has no extension, so /A/Demo.app/
    // would miss its own .app. The first test leaves a bare root alone.
    if (location.has_relative_path() && !location.has_filename()) {
        location = location.parent_path();  // a trailing slash
    }
    for (int examined = 0; examined < 8; ++examined) {
        if (location.extension() == ".app") {
            return location.string();
        }
        const std::filesystem::path parent = location.parent_path();
        // The root is its own parent, and a single relative name has an empty one; either means
        // there is nothing left to climb.
        if (parent == location || parent.empty()) {
            return std::nullopt;
        }
        location = parent;
    }
    return std::nullopt;
}

// Returns a plain file path. embed and loadFromAppBundle both use it, which keeps the written and
// read locations the same.
std::string FennexProductIndex::resourceURL(const std::string& appBundle)
{
    return PlatformKit::appendingPathComponent(
        appBundle, "Contents/Resources/" + std::string(resourceName) + "." + std::string(resourceExtension));
}

FennexProductIndex::Index FennexProductIndex::loadFromAppBundle(const std::string& appBundle)
{
    return readIndexFile(resourceURL(appBundle));
}

std::size_t FennexProductIndex::embed(const std::string& appBundle, const std::string& appsRoot, const NameOrder& order)
{
    const Index index = load(appsRoot, order);
    // An empty scan returns before any write, so an index already in the bundle stays as it was.
    if (index.empty()) {
        return 0;
    }
    const std::string destination = resourceURL(appBundle);
    PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(destination));
    PlatformKit::writeFileAtomically(destination, jsonData(index));
    return index.size();
}
