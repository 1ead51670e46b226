#pragma once

#include "PlatformKit/FileSystem.h"

#include <filesystem>
#include <string>

namespace TestSupport {

/// The children of this process that still exist, zombies included: what was started and
/// not yet reaped shows here, however slowly it runs.
inline std::string childrenOfThisProcess()
{
    std::string children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        children += PlatformKit::readFile(task.path().string() + "/children").value_or("");
    }
    return children;
}

}  // namespace TestSupport
