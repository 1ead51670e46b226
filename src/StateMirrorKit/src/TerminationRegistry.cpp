/*
 * Holds one termination policy per application name in a map guarded by a mutex, and carries them
 * out from a copy.
 */
#include "StateMirrorKit/TerminationRegistry.h"

#include "StateMirrorKit/StateMirror.h"

#include <utility>

using namespace StateMirrorKit;

TerminationRegistry& TerminationRegistry::shared()
{
    static TerminationRegistry registry;
    return registry;
}

void TerminationRegistry::registerPolicy(std::string app, StateMirror::TerminationPolicy policy)
{
    const std::scoped_lock guard(m_lock);
    m_policies.insert_or_assign(std::move(app), std::move(policy));
}

void TerminationRegistry::applyAll()
{
    // A policy registered after this copy is taken is not carried out by this call, but stays for
    // a later one.
    std::map<std::string, StateMirror::TerminationPolicy> policies;
    {
        const std::scoped_lock guard(m_lock);
        policies = m_policies;
    }
    // File work happens outside our lock; each file is serialized by its own flock.
    for (const auto& [app, policy] : policies) {
        StateMirror::applyTerminationPolicy(app, policy);
    }
}
