#include "StateMirrorKit/TerminationPolicy.h"

#include "StateMirrorKit/StateMirror.h"
#include "StateMirrorKit/TerminationRegistry.h"

#include <optional>
#include <string>
#include <utility>

using namespace StateMirrorKit;
using PlatformKit::JsonValue;

void StateMirror::onTerminate(std::string_view app, TerminationPolicy policy)
{
    TerminationRegistry::shared().registerPolicy(std::string(app), std::move(policy));
}

void StateMirror::applyTerminationPolicy(std::string_view app, const TerminationPolicy& policy)
{
    switch (policy.kind) {
    case TerminationPolicy::Kind::patchFinal:
        try {
            // Only a state that is there is patched: a quitting app never creates a file.
            (void)mutateJSONObject(app, StateMirrorMutationRecovery::fail,
                                   [&policy](std::optional<JsonValue> current) -> std::optional<JsonValue> {
                                       if (!current || !policy.patch.is_object()) {
                                           return std::nullopt;
                                       }
                                       current->update(policy.patch);
                                       return current;
                                   });
        } catch (...) {
            // The app is quitting; a file that cannot be patched stays as it was.
        }
        return;
    case TerminationPolicy::Kind::clear:
        clear(app);
        return;
    }
}
