/*
 * Lists folder entries whose names a filter accepts, and removes chosen ones while counting what
 * was freed. A folder can be given by path or as an open descriptor; in the second case entries
 * are looked up and removed through the descriptor, while messages show the ordinary path. Sweeps
 * on one thread may nest: the inner ones pass their totals to the outermost, which prints the
 * summary when it is destroyed. A removal that fails gives a warning and is left out of the
 * totals.
 */
#include "LeftoverSweep.h"

#include "PlatformKit/FileOperations.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace VarnCoreKit;

namespace {

// Null while no sweep is active on this thread. Being per thread, it keeps sweeps running in
// parallel from mixing their totals, and it means a Sweep has to end on the thread where it began.
thread_local LeftoverSweep::Sweep* outermostSweep = nullptr;

// The bytes below a path, links counted as themselves.
std::uint64_t sizeOf(const std::string& path, const PlatformKit::FileStatus& info)
{
    std::uint64_t bytes = info.size;
    if (info.type == PlatformKit::FileType::directory) {
        // A folder counts its own size plus its contents. If it cannot be listed, it adds just its
        // own size.
        for (const LeftoverSweep::Entry& inner : LeftoverSweep::entriesOf(path)) {
            bytes += sizeOf(inner.path, inner.info);
        }
    }
    return bytes;
}

// The path through which the entries of an open folder are reached.
std::string throughDescriptor(int folder)
{
    // This keeps leading to the opened folder even if that folder is renamed or another takes its
    // place, but it works only while the descriptor stays open.
    return "/proc/self/fd/" + std::to_string(folder);
}

// Adds the listed folder's entries that `wanted` takes, each looked up below `reached`
// and named below `shown`; false when the listing broke off.
bool listInto(std::vector<LeftoverSweep::Entry>& entries, DIR* listing, const std::string& reached,
              const std::string& shown, const std::function<bool(std::string_view)>& wanted)
{
    while (true) {
        // readdir returns null both at the end and on an error, and errno alone tells them apart.
        // It is cleared on each round because the calls further down may have set it.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            return errno == 0;
        }
        // Matched before anything is copied or looked up: in a shared folder most names
        // are not ours.
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !wanted(name)) {
            continue;
        }
        const std::string path = PlatformKit::appendingPathComponent(reached, name);
        struct stat owner {};
        const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(path);
        // An entry that vanishes between the listing and these lookups is skipped and does not
        // make the listing count as broken off.
        if (info && ::lstat(path.c_str(), &owner) == 0) {
            entries.push_back(LeftoverSweep::Entry{.name = std::string(name),
                                                   .path = PlatformKit::appendingPathComponent(shown, name),
                                                   .info = *info,
                                                   .owner = owner.st_uid});
        }
    }
}

// As above for the folder at a path; false when it cannot be listed either.
bool listInto(std::vector<LeftoverSweep::Entry>& entries, const std::string& folder,
              const std::function<bool(std::string_view)>& wanted)
{
    // unique_ptr does not call its deleter on null, so a failed opendir needs no special care.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    return listing && listInto(entries, listing.get(), folder, folder, wanted);
}

// As above for an open folder, its entries looked up through it; false when it cannot be
// listed either.
bool listInto(std::vector<LeftoverSweep::Entry>& entries, int folder, const std::string& shown,
              const std::function<bool(std::string_view)>& wanted)
{
    // closedir also closes the descriptor behind the listing. Working on a duplicate leaves the
    // caller's own descriptor open.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(listed < 0 ? nullptr : ::fdopendir(listed), ::closedir);
    if (!listing) {
        // When fdopendir fails it has not taken over the duplicate, which must then be closed by
        // hand.
        if (listed >= 0) {
            ::close(listed);
        }
        return false;
    }
    // The duplicate shares its position with `folder`: the listing starts at the top.
    ::rewinddir(listing.get());
    return listInto(entries, listing.get(), throughDescriptor(folder), shown, wanted);
}

}  // namespace

std::vector<LeftoverSweep::Entry> LeftoverSweep::entriesOf(const std::string& folder)
{
    return entriesOf(folder, [](std::string_view) { return true; });
}

std::vector<LeftoverSweep::Entry> LeftoverSweep::entriesOf(const std::string& folder,
                                                           const std::function<bool(std::string_view)>& wanted)
{
    // The success flag is dropped: a folder that cannot be opened gives an empty list, and a
    // listing that breaks off gives the entries read so far.
    std::vector<Entry> entries;
    (void)listInto(entries, folder, wanted);
    return entries;
}

std::vector<LeftoverSweep::Entry> LeftoverSweep::entriesIn(int folder, const std::string& shownFolder,
                                                           const std::function<bool(std::string_view)>& wanted)
{
    std::vector<Entry> entries;
    (void)listInto(entries, folder, shownFolder, wanted);
    return entries;
}

std::optional<std::vector<LeftoverSweep::Entry>>
LeftoverSweep::completeEntriesIn(int folder, const std::string& shownFolder,
                                 const std::function<bool(std::string_view)>& wanted)
{
    std::vector<Entry> entries;
    // Entries from a broken-off listing are thrown away, so an empty vector here means that the
    // listing reached its end with nothing taken.
    if (!listInto(entries, folder, shownFolder, wanted)) {
        return std::nullopt;
    }
    return entries;
}

bool LeftoverSweep::isOlderThan(const PlatformKit::FileStatus& info, std::chrono::hours age)
{
    // The file time is cut to whole seconds, so a file can count as up to one second older than it
    // is. An age exactly equal to the limit is not older, and a time in the future gives a
    // negative age and false.
    const auto modified = std::chrono::floor<std::chrono::seconds>(info.modificationTime);
    return std::chrono::system_clock::now() - modified > age;
}

void LeftoverSweep::Sweep::remove(const Entry& entry)
{
    if (const std::optional<std::uint64_t> freed = removeAt(entry.path, entry)) {
        ++m_count;
        m_bytes += *freed;
    }
}

void LeftoverSweep::Sweep::removeIn(int folder, const Entry& entry)
{
    // Removal goes through the open folder and the entry's name; entry.path serves just for the
    // warning. The descriptor must therefore still be open and be the folder the entry was listed
    // from.
    if (const std::optional<std::uint64_t> freed =
            removeAt(PlatformKit::appendingPathComponent(throughDescriptor(folder), entry.name), entry)) {
        ++m_count;
        m_bytes += *freed;
    }
}

void LeftoverSweep::Sweep::removeCopy(const Entry& entry, std::string_view of)
{
    countCopy(removeAt(entry.path, entry), of);
}

void LeftoverSweep::Sweep::removeCopyIn(int folder, const Entry& entry, std::string_view of)
{
    countCopy(removeAt(PlatformKit::appendingPathComponent(throughDescriptor(folder), entry.name), entry), of);
}

void LeftoverSweep::Sweep::countCopy(const std::optional<std::uint64_t>& freed, std::string_view of)
{
    // Copies have their own totals, apart from those of remove and removeIn, because the summary
    // reports them in a separate note.
    if (freed) {
        ++m_copies;
        m_copyBytes += *freed;
        m_copiesOf.emplace(of);
    }
}

std::optional<std::uint64_t> LeftoverSweep::Sweep::removeAt(const std::string& reached, const Entry& entry)
{
    // Measured before the removal, since afterwards there is nothing left to measure.
    const std::uint64_t bytes = sizeOf(reached, entry.info);
    std::error_code error;
    const std::uintmax_t removed = PlatformKit::removeTree(reached, error);
    if (error) {
        std::cerr << "warning: cannot remove the leftover " << PlatformKit::visibleControlCharactersOnOneLine(entry.path) << ": "
                  << error.message() << '\n';
        return std::nullopt;
    }
    // Gone already: the change it was part of finished between the look and the lock.
    if (removed == 0) {
        return std::nullopt;
    }
    return bytes;
}

LeftoverSweep::Sweep::Sweep() : m_outer(outermostSweep)
{
    // The first sweep on the thread registers itself. Later ones hold a pointer to that first one,
    // so even a sweep nested two deep reports straight to the outermost.
    if (m_outer == nullptr) {
        outermostSweep = this;
    }
}

LeftoverSweep::Sweep::~Sweep()
{
    // A nested sweep adds its totals and prints nothing: 3 removals inside a sweep that made 2
    // itself give one note of 5. The outermost sweep must outlive the nested ones, as their
    // pointer to it is used here.
    if (m_outer != nullptr) {
        m_outer->m_count += m_count;
        m_outer->m_bytes += m_bytes;
        m_outer->m_copies += m_copies;
        m_outer->m_copyBytes += m_copyBytes;
        m_outer->m_copiesOf.merge(m_copiesOf);
        return;
    }
    // Cleared so that the next sweep on this thread becomes the outermost again.
    outermostSweep = nullptr;
    if (m_count > 0) {
        std::cerr << "note: removed " << m_count << " leftover(s) of interrupted installs, freeing " << m_bytes
                  << " bytes\n";
    }
    if (m_copies > 0) {
        std::string files;
        for (const std::string& name : m_copiesOf) {
            files += (files.empty() ? "" : ", ") + name;
        }
        // This note contains file names, so the whole line goes through the control character
        // filter; the note above holds nothing but numbers and fixed text.
        std::cerr << PlatformKit::visibleControlCharactersOnOneLine("note: removed " + std::to_string(m_copies)
                                                                    + " temporary copy(ies) of " + files
                                                                    + " left by interrupted saves, freeing "
                                                                    + std::to_string(m_copyBytes) + " bytes")
                  << '\n';
    }
}
