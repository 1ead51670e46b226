/*
 * Folds a context's tenant, credential and agent IDs into one seed in a fixed order, so contexts
 * with the same IDs hash alike.
 */
#include "VessraClientKit/VessraCredentialContext.h"

#include "PlatformKit/HashCombine.h"

using namespace VessraClientKit;

std::size_t std::hash<VessraCredentialContext>::operator()(const VessraCredentialContext& context) const noexcept
{
    std::size_t seed = 0;
    PlatformKit::HashCombine::mix(seed, context.tenantID);
    PlatformKit::HashCombine::mix(seed, context.credentialID);
    PlatformKit::HashCombine::mix(seed, context.agentID);
    return seed;
}
