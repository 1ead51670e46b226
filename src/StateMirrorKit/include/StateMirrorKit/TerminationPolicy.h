#pragma once

#include "PlatformKit/Json.h"

#include <string_view>
#include <utility>

namespace StateMirrorKit::StateMirror {

/// What becomes of an application's state mirror file when the application quits.
struct TerminationPolicy {
    enum class Kind {
        patchFinal,  ///< each member of `patch` is set in the mirrored state object
        clear,       ///< the file is removed
    };

    Kind kind = Kind::clear;
    PlatformKit::JsonValue patch = PlatformKit::JsonValue::object();  ///< used by patchFinal only

    [[nodiscard]] static TerminationPolicy patchFinal(PlatformKit::JsonValue patch)
    {
        return {Kind::patchFinal, std::move(patch)};
    }
    [[nodiscard]] static TerminationPolicy clear() { return {}; }

    bool operator==(const TerminationPolicy&) const = default;
};

/// Registers the policy for `app` with TerminationRegistry::shared(); a later
/// registration for the same name replaces the earlier one.
void onTerminate(std::string_view app, TerminationPolicy policy);

/// Carries the policy out now. patchFinal changes only an existing, well-formed file (it
/// never creates one); clear removes the file. Never reports anything: on a failure the
/// file stays as it was.
void applyTerminationPolicy(std::string_view app, const TerminationPolicy& policy);

}  // namespace StateMirrorKit::StateMirror
