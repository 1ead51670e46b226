#include "InstallDestination.h"

#include "LeftoverNames.h"

#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileTree.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/SystemError.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

// A temporary file of ours this old is left by a killed program, not one still at work.
constexpr auto staleAge = std::chrono::hours(24);

struct Entry {
    std::string name;
    std::string path;
    PlatformKit::FileStatus info;
};

// The folder's entries as they are, links not followed; none when it cannot be listed.
std::vector<Entry> entriesOf(const std::string& folder)
{
    std::vector<Entry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing) {
        return entries;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = PlatformKit::appendingPathComponent(folder, name);
        if (const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(path)) {
            entries.push_back(Entry{.name = name, .path = std::move(path), .info = *info});
        }
    }
    return entries;
}

// The bytes below a path, links counted as themselves.
std::uint64_t sizeOf(const Entry& entry)
{
    std::uint64_t bytes = entry.info.size;
    if (entry.info.type == PlatformKit::FileType::directory) {
        for (const Entry& inner : entriesOf(entry.path)) {
            bytes += sizeOf(inner);
        }
    }
    return bytes;
}

bool isOlderThan(const PlatformKit::FileStatus& info, std::chrono::hours age)
{
    const auto modified = std::chrono::floor<std::chrono::seconds>(info.modificationTime);
    return std::chrono::system_clock::now() - modified > age;
}

bool hasSuffixOf(std::string_view name, std::string_view prefix, std::size_t length, std::string_view ending,
                 const std::function<bool(char)>& allowed)
{
    if (!name.starts_with(prefix) || !name.ends_with(ending) || name.size() != prefix.size() + length + ending.size()) {
        return false;
    }
    for (const char c : name.substr(prefix.size(), length)) {
        if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isAlphanumeric(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The temporary sibling PlatformKit::writeFileAtomically writes before its rename.
bool isTemporaryCopyOf(std::string_view name, const std::string& file)
{
    return hasSuffixOf(name, "." + PlatformKit::lastPathComponent(file) + ".tmp-", 10, "", isAlphanumeric);
}

// A partial download of PlatformKit::URLSession.
bool isPartialDownload(std::string_view name)
{
    return hasSuffixOf(name, "CFNetworkDownload_", 6, ".tmp", isAlphanumeric);
}

// A downloaded bundle: "varn-bundle-<id>-<UUID>.zip" from the store client, or the name
// an install gives it while it holds its destination.
bool isDownloadedBundle(std::string_view name)
{
    return (name.starts_with("varn-bundle-") || name.starts_with("varn-install-")) && name.ends_with(".zip");
}

class Sweep final {
public:
    void remove(const Entry& entry)
    {
        const std::uint64_t bytes = sizeOf(entry);
        std::error_code error;
        PlatformKit::removeTree(entry.path, error);
        if (error) {
            std::cerr << "warning: cannot remove the leftover " << entry.path << ": " << error.message() << '\n';
            return;
        }
        ++m_count;
        m_bytes += bytes;
    }

    ~Sweep()
    {
        if (m_count > 0) {
            std::cerr << "note: removed " << m_count << " leftover(s) of interrupted installs, freeing " << m_bytes
                      << " bytes\n";
        }
    }

private:
    std::size_t m_count = 0;
    std::uint64_t m_bytes = 0;
};

}  // namespace

InstallDestination::InstallDestination(InstallationStore& store, const Folder& folder, std::string slug, std::string path)
    : m_store(store)
    , m_folderId(folder.id)
    , m_slug(std::move(slug))
    , m_path(std::move(path))
    , m_key(PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(store.file()),
                                                "install-" + m_folderId + "-" + m_slug))
    , m_lock(m_key + ".lock", PlatformKit::FileLock::Mode::exclusive)
{
    recover();
    sweep();
}

std::string InstallDestination::bundleName() const
{
    return "varn-install-" + m_folderId + "-" + m_slug + ".zip";
}

void InstallDestination::noteInstall(const Installation& record, const std::string& stagedTree)
{
    const PlatformKit::FileStatus info = PlatformKit::requireLinkStatus(stagedTree, "Cannot inspect");
    PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
    note["change"] = "install";
    note["device"] = info.device;
    note["inode"] = info.inode;
    note["installation"] = record.toJson();
    PlatformKit::writeFileAtomically(m_key + ".pending", note.dump(), 0600);
}

void InstallDestination::noteRemoval(const Installation& record)
{
    PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
    note["change"] = "remove";
    note["installation"] = record.toJson();
    PlatformKit::writeFileAtomically(m_key + ".pending", note.dump(), 0600);
}

void InstallDestination::clearNote()
{
    if (::unlink((m_key + ".pending").c_str()) != 0 && errno != ENOENT) {
        std::cerr << "warning: cannot remove " << m_key << ".pending: " << PlatformKit::errnoText(errno) << '\n';
    }
}

void InstallDestination::recover()
{
    const std::string name = PlatformKit::lastPathComponent(m_path);
    const std::string parent = PlatformKit::deletingLastPathComponent(m_path);

    // A swap by two renames cut between them: the old tree goes back in its place.
    if (!PlatformKit::fileExists(m_path)) {
        std::optional<Entry> newest;
        for (Entry& entry : entriesOf(parent)) {
            if (LeftoverNames::isBackupOf(entry.name, name)
                && (!newest
                    || std::chrono::floor<std::chrono::seconds>(entry.info.statusChangeTime)
                           > std::chrono::floor<std::chrono::seconds>(newest->info.statusChangeTime))) {
                newest = std::move(entry);
            }
        }
        if (newest && std::rename(newest->path.c_str(), m_path.c_str()) != 0) {
            std::cerr << "warning: cannot move " << newest->path << " back: " << PlatformKit::errnoText(errno) << '\n';
        }
    }

    // A change cut short: the record follows what is on disk.
    const auto bytes = PlatformKit::readFile(m_key + ".pending");
    if (!bytes) {
        return;
    }
    const auto note = PlatformKit::parseJsonIfValid(*bytes);
    std::optional<Installation> record;
    try {
        if (note && note->is_object() && note->contains("installation")) {
            record = Installation::fromJson(note->at("installation"));
        }
    } catch (const std::exception& error) {
        std::cerr << "warning: ignoring the unreadable " << m_key << ".pending: " << error.what() << '\n';
    }
    if (record && record->folderId == m_folderId && record->slug == m_slug) {
        const std::string change = note->value("change", "");
        const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(m_path);
        const bool present = info.has_value();
        if (change == "install" && present && note->value("device", std::uint64_t{0}) == info->device
            && note->value("inode", std::uint64_t{0}) == info->inode) {
            m_store.record(*record);
        } else if (change == "remove" && !present) {
            m_store.remove(record->folderId, record->productId);
        }
    }
    clearNote();
}

void InstallDestination::sweep()
{
    Sweep sweep;
    const std::string name = PlatformKit::lastPathComponent(m_path);
    for (const Entry& entry : entriesOf(PlatformKit::deletingLastPathComponent(m_path))) {
        if (LeftoverNames::isStagingOf(entry.name, name) || LeftoverNames::isBackupOf(entry.name, name)) {
            sweep.remove(entry);
        }
    }

    for (const Entry& entry : entriesOf(StateRootKit::HostPaths::temporaryDirectory())) {
        if (entry.info.type != PlatformKit::FileType::regular) {
            continue;
        }
        if (entry.name == bundleName()
            || ((isDownloadedBundle(entry.name) || isPartialDownload(entry.name)) && isOlderThan(entry.info, staleAge))) {
            sweep.remove(entry);
        }
    }

    // A store file's temporary copy is only ever half written while its lock is held.
    const std::string support = PlatformKit::deletingLastPathComponent(m_store.file());
    const PlatformKit::FileLock storeLock(m_store.file() + ".lock", PlatformKit::FileLock::Mode::exclusive);
    for (const Entry& entry : entriesOf(support)) {
        if (entry.info.type == PlatformKit::FileType::regular
            && (isTemporaryCopyOf(entry.name, m_store.file()) || isTemporaryCopyOf(entry.name, m_key + ".pending"))) {
            sweep.remove(entry);
        }
    }
}
