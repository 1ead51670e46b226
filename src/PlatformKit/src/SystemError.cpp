#include "PlatformKit/SystemError.h"

#include "PlatformKit/FileSystem.h"

#include <cstring>

using namespace PlatformKit;

std::string PlatformKit::errnoText(int error)
{
    char buffer[256];
    // GNU strerror_r: answers a pointer that may or may not be `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
}

void PlatformKit::throwFileError(const std::string& action, const std::string& path, int error)
{
    throw FileError(action + " " + path + ": " + errnoText(error), FileError::kindForErrno(error));
}
