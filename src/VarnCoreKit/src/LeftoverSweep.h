#pragma once

#include "PlatformKit/FileStatus.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Listing and removing what interrupted changes of installed trees left behind.
namespace VarnCoreKit::LeftoverSweep {

struct Entry {
    std::string name;
    std::string path;
    PlatformKit::FileStatus info;
    uid_t owner = 0;
};

/// The folder's entries as they are, links not followed; none when it cannot be listed.
[[nodiscard]] std::vector<Entry> entriesOf(const std::string& folder);
/// Only those whose name `wanted` takes: the others are not even looked at, which keeps a
/// look into a large shared folder cheap.
[[nodiscard]] std::vector<Entry> entriesOf(const std::string& folder,
                                          const std::function<bool(std::string_view)>& wanted);
/// Those of the open folder `folder` (a descriptor) that `wanted` takes, looked up through
/// it, so they are entries of that folder whatever its path names meanwhile; each path is
/// `shownFolder` and the name, for what is said of it (act on it with Sweep::removeIn).
[[nodiscard]] std::vector<Entry> entriesIn(int folder, const std::string& shownFolder,
                                           const std::function<bool(std::string_view)>& wanted);
/// As entriesIn, or none when the folder could not be listed to its end.
[[nodiscard]] std::optional<std::vector<Entry>> completeEntriesIn(int folder, const std::string& shownFolder,
                                                                  const std::function<bool(std::string_view)>& wanted);

/// Last modified longer ago than `age`.
[[nodiscard]] bool isOlderThan(const PlatformKit::FileStatus& info, std::chrono::hours age);

/// Removes leftovers and, when it goes, says on standard error how many it removed and
/// what that freed: those of interrupted installs in one line, the temporary copies that
/// interrupted saves left in another, which names the files they were copies of; a sweep
/// made while another is under way in the thread adds to that one's lines. A failure is
/// one warning line, the name shown through PlatformKit::visibleControlCharacters (a name
/// in a shared folder is anyone's text).
class Sweep final {
public:
    Sweep();
    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;
    ~Sweep();

    void remove(const Entry& entry);
    /// As remove(), for an entry that entriesIn listed in the open folder `folder`: reached
    /// through the descriptor, never through the entry's path.
    void removeIn(int folder, const Entry& entry);
    /// As remove() and removeIn(), for a temporary copy of the file named `of` that an
    /// interrupted save left.
    void removeCopy(const Entry& entry, std::string_view of);
    void removeCopyIn(int folder, const Entry& entry, std::string_view of);

private:
    /// The bytes freed, when the entry went.
    std::optional<std::uint64_t> removeAt(const std::string& reached, const Entry& entry);
    void countCopy(const std::optional<std::uint64_t>& freed, std::string_view of);

    Sweep* m_outer;
    std::size_t m_count = 0;
    std::uint64_t m_bytes = 0;
    std::size_t m_copies = 0;
    std::uint64_t m_copyBytes = 0;
    std::set<std::string> m_copiesOf;
};

}  // namespace VarnCoreKit::LeftoverSweep
