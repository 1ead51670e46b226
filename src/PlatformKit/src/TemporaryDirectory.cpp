/*
 * Chooses the folder for temporary files: TMPDIR passed through standardizedPath, or /tmp when it
 * is unset or empty.
 */
#include "PlatformKit/TemporaryDirectory.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

using namespace PlatformKit;

std::string PlatformKit::temporaryDirectory()
{
    const std::optional<std::string> folder = environmentValue("TMPDIR");
    if (folder && !folder->empty()) {
        return standardizedPath(*folder);
    }
    return "/tmp";
}
