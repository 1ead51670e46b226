#include "ZipEntryPlan.h"

#include "VarnCoreKit/DownloadError.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

using namespace VarnCoreKit;

namespace {

std::vector<std::string_view> components(std::string_view name)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, slash - start);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    return parts;
}

std::string joined(std::span<const std::string_view> parts)
{
    std::string path;
    for (const std::string_view part : parts) {
        if (!path.empty()) {
            path += '/';
        }
        path += part;
    }
    return path;
}

[[noreturn]] void refuse(const std::string& reason, const std::string& name)
{
    throw DownloadError("unzip failed (" + reason + "): " + name, DownloadError::Kind::unpackFailed);
}

}  // namespace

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

ZipEntryPlan ZipEntryPlan::of(const ZipArchive& archive, const std::string& zipPath, std::uint64_t boundBytes)
{
    const std::uint64_t count = archive.entryCount();
    std::vector<ZipArchiveEntry> entries;
    entries.reserve(count);
    for (std::uint64_t index = 0; index < count; ++index) {
        entries.push_back(archive.entry(index));
    }
    // The names first, all of them, as a listing would: the first unsafe one is named.
    bool anyEntry = false;
    for (const ZipArchiveEntry& entry : entries) {
        anyEntry = anyEntry || !entry.name.empty();
        if (!entry.name.empty() && isUnsafeZipEntryName(entry.name)) {
            throw DownloadError("unsafe zip entry: " + entry.name, DownloadError::Kind::unsafeEntry);
        }
    }
    if (!anyEntry) {
        throw DownloadError("empty zip: " + zipPath, DownloadError::Kind::emptyZip);
    }

    ZipEntryPlan plan;
    // Two entries of one name: the later one wins, as an overwriting unpack leaves it.
    std::map<std::string, ZipPlannedItem> byPath;
    for (const ZipArchiveEntry& entry : entries) {
        plan.declaredBytes += entry.size;
        if (entry.encrypted) {
            refuse("encrypted entry", entry.name);
        }
        if (!entry.methodSupported) {
            refuse("unsupported compression method " + std::to_string(entry.method), entry.name);
        }
        const std::vector<std::string_view> parts = components(entry.name);
        if (parts.empty()) {
            continue;  // the staging folder itself
        }
        std::string path = joined(parts);
        byPath.insert_or_assign(path, ZipPlannedItem{entry, path});
    }
    if (plan.declaredBytes > boundBytes) {
        refuse("unpacks to " + std::to_string(plan.declaredBytes) + " bytes, above the bound of "
                   + std::to_string(boundBytes) + " for this zip",
               zipPath);
    }

    std::unordered_set<std::string> linkPaths;
    for (const auto& [path, item] : byPath) {
        if (item.entry.type == ZipArchiveEntry::Type::link) {
            linkPaths.insert(path);
        }
    }
    std::set<std::string> folders;
    for (auto& [path, item] : byPath) {
        const std::vector<std::string_view> parts = components(path);
        for (std::size_t depth = 1; depth < parts.size(); ++depth) {
            std::string parent = joined(std::span(parts).first(depth));
            if (linkPaths.contains(parent)) {
                refuse("entry below the symbolic link " + parent, item.entry.name);
            }
            folders.insert(std::move(parent));
        }
        switch (item.entry.type) {
        case ZipArchiveEntry::Type::folder:
            folders.insert(path);
            plan.folderEntries.push_back(item);
            break;
        case ZipArchiveEntry::Type::file:
            plan.files.push_back(std::move(item));
            break;
        case ZipArchiveEntry::Type::link:
            plan.links.push_back(std::move(item));
            break;
        }
    }
    // Sorted text puts "a" before "a/b", parents first.
    plan.folders.assign(folders.begin(), folders.end());
    std::stable_sort(plan.files.begin(), plan.files.end(),
                     [](const ZipPlannedItem& a, const ZipPlannedItem& b) { return a.entry.size > b.entry.size; });
    // Deepest first, so a folder that loses its own write or search permission is done
    // after everything below it.
    std::stable_sort(plan.folderEntries.begin(), plan.folderEntries.end(),
                     [](const ZipPlannedItem& a, const ZipPlannedItem& b) { return a.path.size() > b.path.size(); });
    return plan;
}
