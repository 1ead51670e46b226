#include "PlatformKit/TreeWalk.h"

#include <filesystem>
#include <system_error>
#include <vector>

using namespace PlatformKit;

// std::filesystem::recursive_directory_iterator ends the whole walk at the first folder it
// cannot open; a stack of plain listings lets one unreadable folder cost only itself.
bool PlatformKit::walkTree(const std::string& root,
                           const std::function<WalkStep(const std::string& path, bool isFolder)>& visit)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator first(root, error);
    if (error) {
        return false;
    }
    std::vector<fs::directory_iterator> open;
    open.push_back(std::move(first));
    while (!open.empty()) {
        if (open.back() == fs::directory_iterator()) {
            open.pop_back();
            continue;
        }
        const fs::directory_entry entry = *open.back();
        open.back().increment(error);
        if (error) {
            open.back() = fs::directory_iterator();  // the rest of this listing cannot be had
            error.clear();
        }
        std::error_code ignored;
        const bool isFolder = !entry.is_symlink(ignored) && entry.is_directory(ignored);
        const WalkStep step = visit(entry.path().string(), isFolder);
        if (step == WalkStep::stop) {
            break;
        }
        if (isFolder && step == WalkStep::descend) {
            fs::directory_iterator children(entry.path(), error);
            if (error) {
                error.clear();  // unreadable: skipped
            } else {
                open.push_back(std::move(children));
            }
        }
    }
    return true;
}
