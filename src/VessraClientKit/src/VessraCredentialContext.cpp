#include "VessraClientKit/VessraCredentialContext.h"

#include "HashCombine.h"

using namespace VessraClientKit;

std::size_t std::hash<VessraCredentialContext>::operator()(const VessraCredentialContext& context) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, context.tenantID);
    hashCombine(seed, context.credentialID);
    hashCombine(seed, context.agentID);
    return seed;
}
