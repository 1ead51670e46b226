#pragma once

#include "StateMirrorKit/TerminationPolicy.h"

#include <map>
#include <mutex>
#include <string>

namespace StateMirrorKit {

/// The termination policies of the process, one per application name.
///
/// There is no notification centre here: the application's will-terminate hook (in the
/// GUI, QCoreApplication::aboutToQuit) calls `shared().applyAll()` on the quitting thread,
/// so the policies are carried out before the program goes on to exit.
class TerminationRegistry final {
public:
    TerminationRegistry() = default;
    TerminationRegistry(const TerminationRegistry&) = delete;
    TerminationRegistry& operator=(const TerminationRegistry&) = delete;

    /// The process-wide registry, created on first use and kept for the process's life.
    [[nodiscard]] static TerminationRegistry& shared();

    /// Stores the policy; a later one for the same name replaces the earlier one.
    void registerPolicy(std::string app, StateMirror::TerminationPolicy policy);

    /// Carries out every registered policy, in name order; a failure for one application
    /// does not stop the others. The policies stay registered.
    void applyAll();

private:
    std::mutex m_lock;
    std::map<std::string, StateMirror::TerminationPolicy> m_policies;
};

}  // namespace StateMirrorKit
