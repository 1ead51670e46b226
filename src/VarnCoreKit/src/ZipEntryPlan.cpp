#include "ZipEntryPlan.h"

#include "VarnCoreKit/DownloadError.h"

#include "PlatformKit/HashCombine.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <unordered_map>

using namespace VarnCoreKit;

namespace {

// What Linux file systems hold: a name of 255 bytes, a path of PATH_MAX less its NUL.
constexpr std::size_t longestName = NAME_MAX;
constexpr std::size_t longestPath = PATH_MAX - 1;
constexpr std::size_t shownNameBytes = 96;

[[noreturn]] void refuse(const std::string& reason, std::string_view name)
{
    throw DownloadError(unpackFailure(reason, name), DownloadError::Kind::unpackFailed);
}

// Calls `part` for each component of the name but the empty ones and ".".
template <class Part>
void forEachComponent(std::string_view name, Part&& part)
{
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, slash - start);
        if (!component.empty() && component != ".") {
            part(component);
        }
        start = slash + 1;
    }
}

// The name as a path below the staging folder, refused before it is built when a file
// system could not hold it: one pass over the name, whatever its depth.
std::string normalizedPath(const ZipArchiveEntry& entry)
{
    std::size_t length = 0;
    forEachComponent(entry.name, [&](std::string_view component) {
        if (component.size() > longestName) {
            refuse(PlatformKit::errnoText(ENAMETOOLONG), entry.name);
        }
        length += (length == 0 ? 0 : 1) + component.size();
    });
    if (length > longestPath) {
        refuse(PlatformKit::errnoText(ENAMETOOLONG), entry.name);
    }
    std::string path;
    path.reserve(length);
    forEachComponent(entry.name, [&](std::string_view component) {
        if (!path.empty()) {
            path += '/';
        }
        path += component;
    });
    return path;
}

// A folder by its parent and its name: each component of each path is looked up once.
struct FolderKey {
    std::size_t parent = ZipPlannedFolder::inRoot;
    std::string_view name{};
    bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
    std::size_t operator()(const FolderKey& key) const
    {
        std::size_t seed = 0;
        PlatformKit::HashCombine::mix(seed, key.parent);
        PlatformKit::HashCombine::mix(seed, key.name);
        return seed;
    }
};

}  // namespace

std::string VarnCoreKit::unpackFailure(const std::string& reason, std::string_view name)
{
    return "unzip failed (" + reason + "): " + PlatformKit::shortenedInTheMiddle(name, shownNameBytes);
}

bool VarnCoreKit::isUnsafeZipEntryName(std::string_view name)
{
    if (name.starts_with('/')) {
        return true;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (name.substr(start, slash - start) == "..") {
            return true;
        }
        start = slash + 1;
    }
    return false;
}

std::string ZipEntryPlan::folderPath(std::size_t index) const
{
    std::vector<std::size_t> chain;
    for (std::size_t at = index; at != ZipPlannedFolder::inRoot; at = folders[at].parent) {
        chain.push_back(at);
    }
    std::string path;
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        if (!path.empty()) {
            path += '/';
        }
        path += folders[*at].name;
    }
    return path;
}

ZipEntryPlan ZipEntryPlan::of(std::vector<ZipArchiveEntry> entries, const std::string& zipPath,
                              std::uint64_t boundBytes)
{
    // The names first, all of them, as a listing would: the first unsafe one is named.
    bool anyEntry = false;
    for (const ZipArchiveEntry& entry : entries) {
        anyEntry = anyEntry || !entry.name.empty();
        if (!entry.name.empty() && isUnsafeZipEntryName(entry.name)) {
            throw DownloadError("unsafe zip entry: " + PlatformKit::shortenedInTheMiddle(entry.name, shownNameBytes),
                                DownloadError::Kind::unsafeEntry);
        }
    }
    if (!anyEntry) {
        throw DownloadError("empty zip: " + zipPath, DownloadError::Kind::emptyZip);
    }

    ZipEntryPlan plan;
    // Sizes near 2^64 must not wrap the total back under the bound.
    bool totalOverflows = false;
    std::vector<ZipPlannedItem> items;
    items.reserve(entries.size());
    for (ZipArchiveEntry& entry : entries) {
        totalOverflows = totalOverflows || __builtin_add_overflow(plan.declaredBytes, entry.size, &plan.declaredBytes);
        if (entry.encrypted) {
            refuse("encrypted entry", entry.name);
        }
        if (!entry.methodSupported) {
            refuse("unsupported compression method " + std::to_string(entry.method), entry.name);
        }
        std::string path = normalizedPath(entry);
        if (path.empty()) {
            continue;  // the staging folder itself
        }
        // Most names are their paths already: one copy of the many is kept, not two.
        if (entry.name == path) {
            std::string().swap(entry.name);
        }
        items.push_back({std::move(entry), std::move(path)});
    }
    entries = {};
    if (totalOverflows || plan.declaredBytes > boundBytes) {
        // 2^64 rather than its 20 digits: the line stays within 200 characters.
        const std::string total = totalOverflows ? "more than 2^64" : std::to_string(plan.declaredBytes);
        refuse("unpacks to " + total + " bytes, above the bound of " + std::to_string(boundBytes) + " for this zip",
               zipPath);
    }

    // Two entries of one name: the later one wins, as an overwriting unpack leaves it.
    // The views point into `items`, which is not resized from here on.
    std::unordered_map<std::string_view, std::size_t> lastOfPath;
    lastOfPath.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        lastOfPath.insert_or_assign(std::string_view(items[index].path), index);
    }
    std::vector<bool> wins(items.size(), false);
    for (const auto& [path, index] : lastOfPath) {
        wins[index] = true;
    }
    lastOfPath = {};

    // The folders as a tree of names, each found by its parent and name, and the entry
    // that first went through each, to name it when a link stands in its place.
    std::unordered_map<FolderKey, std::size_t, FolderKeyHash> folderOf;
    std::vector<std::size_t> firstThrough;
    std::vector<std::size_t> parentOf(items.size(), ZipPlannedFolder::inRoot);
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!wins[index]) {
            continue;
        }
        const ZipPlannedItem& item = items[index];
        const bool isFolder = item.entry.type == ZipArchiveEntry::Type::folder;
        std::size_t parent = ZipPlannedFolder::inRoot;
        std::size_t start = 0;
        while (start < item.path.size()) {
            const std::size_t slash = std::min(item.path.find('/', start), item.path.size());
            if (slash == item.path.size() && !isFolder) {
                break;  // the item itself
            }
            const std::string_view name = std::string_view(item.path).substr(start, slash - start);
            const auto [found, added] = folderOf.try_emplace(FolderKey{parent, name}, plan.folders.size());
            if (added) {
                plan.folders.push_back({parent, std::string(name)});
                firstThrough.push_back(index);
            }
            parent = found->second;
            start = slash + 1;
        }
        parentOf[index] = parent;
        if (item.path.size() > plan.longestPath) {
            plan.longestPath = item.path.size();
            plan.longestPathEntry = item.name();
        }
    }
    // A link where a folder is needed: the entries below it would be written through it.
    for (std::size_t index = 0; index < items.size(); ++index) {
        const ZipPlannedItem& item = items[index];
        if (!wins[index] || item.entry.type != ZipArchiveEntry::Type::link) {
            continue;
        }
        const std::size_t slash = item.path.rfind('/');
        const std::string_view leaf = slash == std::string::npos ? std::string_view(item.path)
                                                                 : std::string_view(item.path).substr(slash + 1);
        if (const auto below = folderOf.find(FolderKey{parentOf[index], leaf}); below != folderOf.end()) {
            refuse("entry below the symbolic link " + PlatformKit::shortenedInTheMiddle(item.path, shownNameBytes / 2),
                   items[firstThrough[below->second]].name());
        }
    }
    folderOf = {};

    // The files stay where they are, the rest is moved out: no second copy of the many.
    std::size_t kept = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!wins[index]) {
            continue;
        }
        switch (items[index].entry.type) {
        case ZipArchiveEntry::Type::folder:
            plan.folderEntries.push_back(std::move(items[index]));
            break;
        case ZipArchiveEntry::Type::file:
            if (kept != index) {
                items[kept] = std::move(items[index]);
            }
            ++kept;
            break;
        case ZipArchiveEntry::Type::link:
            plan.links.push_back(std::move(items[index]));
            break;
        }
    }
    items.resize(kept);
    plan.files = std::move(items);
    std::stable_sort(plan.files.begin(), plan.files.end(),
                     [](const ZipPlannedItem& a, const ZipPlannedItem& b) { return a.entry.size > b.entry.size; });
    // Deepest first, so a folder that loses its own write or search permission is done
    // after everything below it.
    std::stable_sort(plan.folderEntries.begin(), plan.folderEntries.end(),
                     [](const ZipPlannedItem& a, const ZipPlannedItem& b) { return a.path.size() > b.path.size(); });
    return plan;
}
