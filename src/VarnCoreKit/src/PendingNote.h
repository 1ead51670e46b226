#pragma once

#include "PlatformKit/Json.h"

#include <cstddef>
#include <optional>
#include <string>

namespace VarnCoreKit {

class InstallationStore;

/// Reading and judging an "install-<key>.pending" note (InstallDestination). A note is
/// outside input like any file read back: it is acted on only when it is a small regular
/// file of ours and every name in it is one a change of ours would have derived for the
/// place it is about; anything else is refused whole.
namespace PendingNote {

/// Larger than any note a change writes, small enough that no note costs a command time.
inline constexpr std::size_t maximumBytes = 64 * 1024;

/// The place a note is about, as the code derives it: the installed tree's path, and for
/// a product's folder the registered folder's id and the folder name inside it.
struct Place {
    std::string destination{};
    std::string folderId{};  ///< empty for a tree that is no product's folder
    std::string slug{};
};

/// The note at `path` as a JSON object, absent when nothing is there. Throws
/// std::runtime_error, naming why, for a link, a folder or anything not a regular file,
/// another user's file, one with a second name (a hard link), one over maximumBytes, and
/// one that is not a JSON object.
[[nodiscard]] std::optional<PlatformKit::JsonValue> read(const std::string& path);

/// Why the note must not be acted on for `place`, or absent when every name in it is one
/// a change of that place writes: the place itself, its staging and backup names beside
/// it (no link on the way to a staged tree), the kept copy's name of a rollback, a record
/// naming that folder, folder name and product, and an earlier folder to retire that
/// `store`'s record names for the product. Names are compared as standardized paths.
[[nodiscard]] std::optional<std::string> refusal(const PlatformKit::JsonValue& note, const Place& place,
                                                 const InstallationStore* store);

/// The place a note found in `supportFolder` under "install-<key>.pending" is about, as
/// the code would derive it: a registered install folder's product folder, or an
/// application's bundle directly inside a folder searched for installed applications or
/// inside a recorded product's folder. Absent, with the reason in `why`, when the key and
/// the note name no such place.
[[nodiscard]] std::optional<Place> placeOf(const std::string& supportFolder, const std::string& key,
                                           const PlatformKit::JsonValue& note, std::string& why);

/// One warning line naming the note and why it is left alone, escaped for the terminal;
/// said once in the life of the program for one note, however often it is met.
void warnRefused(const std::string& notePath, const std::string& why);

}  // namespace PendingNote

}  // namespace VarnCoreKit
