#pragma once

#include "LeftoverSweep.h"

#include "PlatformKit/UniqueFd.h"

#include <functional>

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace VarnCoreKit {

/// The folder an installed tree's place lies in, held open while what a change left there
/// is put right or swept: every name a note gives is found and changed relative to it, no
/// link followed below it, so nothing but entries of that folder is reached whatever
/// happens to the folder's path meanwhile. It is opened as PlatformKit::openOwnFolder
/// judges it (a link of the user's there leads to its folder): a folder that others could
/// change is refused before anything in it is looked at.
class PlaceFolder final {
public:
    /// Where the folder is not there (yet), no entry of it is found. Throws the
    /// PlatformKit::FileError of a refused folder, or of a look that cannot finish.
    explicit PlaceFolder(const std::string& place);

    /// The entry below the folder that `path` names: one of its own entries, or (a staged
    /// tree) a plain path inside one. Empty for any other path.
    [[nodiscard]] std::string entryOf(const std::string& path) const;

    /// The entry itself (a link is not followed); absent when nothing is there or a link
    /// lies on the way to it.
    [[nodiscard]] std::optional<struct stat> status(const std::string& entry) const;
    [[nodiscard]] bool exists(const std::string& entry) const { return !entry.empty() && status(entry).has_value(); }

    /// The folder's own entries that `wanted` takes.
    [[nodiscard]] std::vector<LeftoverSweep::Entry> entries(const std::function<bool(std::string_view)>& wanted) const;
    /// Removes one of those entries as the sweep's leftover.
    void sweepOut(LeftoverSweep::Sweep& sweep, const LeftoverSweep::Entry& entry) const;

    /// Renames one entry to another; false with errno set when it cannot.
    bool rename(const std::string& from, const std::string& to) const;
    /// As rename(), throwing PlatformKit::FileError "<action> <from>: <reason>".
    void renameOrThrow(const std::string& from, const std::string& to, const char* action) const;

    /// Deletes the entry and everything in it, a failure said in one warning line.
    void removeTreeOrWarn(const std::string& entry, const char* what) const;

    /// Makes renames in the folder durable; throws PlatformKit::FileError.
    void flush() const;

private:
    // The folder holding the entry (opened below ours without links) and its last name.
    [[nodiscard]] std::optional<std::pair<PlatformKit::UniqueFd, std::string>> parentOf(const std::string& entry) const;

    std::string m_path;
    PlatformKit::UniqueFd m_folder;
};

}  // namespace VarnCoreKit
