#pragma once

#include "StateMirrorKit/StateMirrorEnvelope.h"
#include "StateMirrorKit/StateMirrorMutationRecovery.h"
#include "StateMirrorKit/StateMirrorReadError.h"
#include "StateMirrorKit/TerminationPolicy.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// The state mirror: an application's published state as one JSON file,
/// <state folder>/<app>.json = {"app", "updatedAt", "state"}, that the maker's tools read
/// without asking the application.
///
/// Every write, removal and read-modify-write holds an exclusive flock on the sidecar
/// <app>.json.lock (mode 0600, never removed), so writers in all processes and threads take
/// turns; the file is replaced atomically, so the plain reads take no lock. The file is
/// pretty-printed with sorted keys and "/" escaped; "updatedAt" is ISO-8601 text in UTC.
///
/// A state is a JSON value built by the caller. Dates inside it are numbers of seconds
/// since 2001-01-01 (`encodeDate`), as other tools decode them.
///
/// A body run under the lock must not start another locking operation on the same file:
/// it would wait for itself forever.
namespace StateMirrorKit::StateMirror {

/// Variable that moves the state folder.
inline constexpr std::string_view directoryEnv = "TARKO_APP_STATE_DIRECTORY";
/// The state folder's name inside the temporary folder during a test run.
inline constexpr std::string_view testDirectoryName = "tarko-app-state-tests";
/// The state folder's name below the state root.
inline constexpr std::string_view directoryName = ".tarko-app-state";

/// The state folder, first rule that applies: TARKO_APP_STATE_DIRECTORY set (not empty),
/// standardized; during a test run the temporary folder joined with
/// "tarko-app-state-tests"; otherwise the state root joined with ".tarko-app-state".
[[nodiscard]] std::string directory(const PlatformKit::EnvironmentMap& env, std::string_view home);
/// `directory` of the process environment and the user's home folder, resolved anew.
[[nodiscard]] std::string dir();
/// `dir()` joined with app + ".json"; the name is used as given.
[[nodiscard]] std::string path(std::string_view app);

/// Writes the envelope with `state` under the lock. Never reports anything: on any
/// failure (including a non-finite number in the state) the old file stays as it was.
void publish(std::string_view app, const PlatformKit::JsonValue& state);
/// Like `publish` for a state that must be a JSON object.
void publishJSONObject(std::string_view app, const PlatformKit::JsonValue& state);
/// Removes the app's file under the lock when it exists; the lock file stays. Never reports anything.
void clear(std::string_view app);

/// The envelope of the app's file. Throws StateMirrorReadError: `missing` with the path
/// when there is no file, `malformed` when it does not decode. Takes no lock.
[[nodiscard]] StateMirrorEnvelope read(std::string_view app);
/// `read` of an explicit file.
[[nodiscard]] StateMirrorEnvelope readAt(const std::string& filePath);

/// Receives the current state (absent when there is none) and returns the new one.
using StateBody = std::function<PlatformKit::JsonValue(std::optional<PlatformKit::JsonValue> current)>;
/// Receives the current state object and returns the new one, or absent to write nothing.
using ObjectBody = std::function<std::optional<PlatformKit::JsonValue>(std::optional<PlatformKit::JsonValue> current)>;

/// Read-modify-write under the lock: reads the current state (only a `malformed` file is
/// recovered from, under `replaceMalformed`), calls the body, writes its result and
/// returns it. Throws the failure of any step (StateMirrorReadError, PlatformKit::FileError,
/// or the body's own); after a failure the file is unchanged.
PlatformKit::JsonValue mutate(std::string_view app, StateMirrorMutationRecovery recovery, const StateBody& body);
/// `mutate` on an explicit file; `app` is the name written into the envelope.
PlatformKit::JsonValue mutateAt(const std::string& filePath, std::string_view app, StateMirrorMutationRecovery recovery, const StateBody& body);

/// Read-modify-write of a state object under the lock. The current state is the file's
/// "state" object; under `replaceMalformed` any unreadable file counts as absent, under
/// `fail` it throws StateMirrorReadError. A body result of absent writes nothing.
/// Throws like `mutate`; a result that is not a writable object throws `malformed`.
std::optional<PlatformKit::JsonValue> mutateJSONObject(std::string_view app, StateMirrorMutationRecovery recovery, const ObjectBody& body);

/// Sets every top-level member of `overlay` into the current state object (an empty one
/// when there is none), replacing members whole; returns the merged state written.
PlatformKit::JsonValue publishOverlay(std::string_view app, StateMirrorMutationRecovery recovery, const PlatformKit::JsonValue& overlay);

/// A date inside a state: seconds since 2001-01-01 as a JSON number.
[[nodiscard]] PlatformKit::JsonValue encodeDate(PlatformKit::TimePoint time);
/// A date written by `encodeDate`; absent when the value is not a number.
[[nodiscard]] std::optional<PlatformKit::TimePoint> decodeDate(const PlatformKit::JsonValue& value);

}  // namespace StateMirrorKit::StateMirror
