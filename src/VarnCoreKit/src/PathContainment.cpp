#include "PathContainment.h"

using namespace VarnCoreKit;

bool PathContainment::isStrictlyInside(std::string_view path, std::string_view folder)
{
    // The root is the one standardized folder that already ends in "/".
    const std::size_t prefixLength = folder.ends_with('/') ? folder.size() : folder.size() + 1;
    return !folder.empty() && path.size() > prefixLength && path.starts_with(folder)
        && path[prefixLength - 1] == '/';
}
