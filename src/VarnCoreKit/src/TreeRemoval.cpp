#include "TreeRemoval.h"

#include <iostream>

using namespace VarnCoreKit;

void TreeRemoval::removeTree(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    std::filesystem::remove_all(path, error);
    if (!error) {
        return;
    }
    std::error_code ignored;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ignored))) {
        return;  // the walk below would open up the folders of the link's target
    }
    for (std::filesystem::recursive_directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    error.clear();
    std::filesystem::remove_all(path, error);
}

void TreeRemoval::removeTreeOrWarn(const std::filesystem::path& path, const char* what)
{
    std::error_code error;
    removeTree(path, error);
    if (error) {
        std::cerr << "warning: unzip " << what << " cleanup failed: " << error.message() << '\n';
    }
}
