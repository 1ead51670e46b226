#include "TreeRemoval.h"

#include "PlatformKit/FileTree.h"

#include <iostream>
#include <system_error>

using namespace VarnCoreKit;

void TreeRemoval::removeTreeOrWarn(const std::filesystem::path& path, const char* what)
{
    std::error_code error;
    PlatformKit::removeTree(path.string(), error);
    if (error) {
        std::cerr << "warning: unzip " << what << " cleanup failed: " << error.message() << '\n';
    }
}
