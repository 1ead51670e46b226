/*
 * Renders a secret for text output as its credential ID and a fixed mark; the secret value is not
 * read.
 */
#include "VessraClientKit/VessraSecret.h"

#include <ostream>

using namespace VessraClientKit;

std::string VessraSecret::description() const
{
    return "VessraSecret(" + credentialID + ", <redacted>)";
}

std::ostream& VessraClientKit::operator<<(std::ostream& stream, const VessraSecret& secret)
{
    return stream << secret.description();
}
