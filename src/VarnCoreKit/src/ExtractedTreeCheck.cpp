/*
 * Walks an unpacked tree and throws at the first item or symbolic link that leads out of it.
 * validate works out the root in two forms, one from its text alone and one with links followed,
 * and checkSymbolicLink holds every link against both. lexicallyStandardized resolves no links,
 * while resolvedLikeKernel reads them from disk, so the tree must be complete before the check and
 * stay unchanged for the verdict to hold. Links are judged but not descended into, which keeps the
 * walk inside the tree and free of cycles.
 */
#include "ExtractedTreeCheck.h"

#include "VarnCoreKit/DownloadError.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <vector>

using namespace VarnCoreKit;

namespace {

// Linux's own limit on links followed in one lookup.
constexpr int maxLinksFollowed = 40;
// Names, targets and paths from the archive are cut to this in a message of one line.
constexpr std::size_t shownBytes = 80;

std::string shown(std::string_view text)
{
    return PlatformKit::shortenedInTheMiddle(text, shownBytes);
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b". The leading slash is lost as well, so
// callers must deal with absolute paths themselves.
std::deque<std::string> components(std::string_view path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash, find gives npos and min turns it into the end. For "a/b" the
        // rounds take "a" (0 to 1) and "b" (2 to 3), then start is 4 and the loop ends.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            parts.emplace_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts)
{
    if (parts.empty()) {
        return "/";
    }
    std::string path;
    for (const std::string& part : parts) {
        path += '/';
        path += part;
    }
    return path;
}

std::string absolute(std::string_view path)
{
    if (path.starts_with('/')) {
        return std::string(path);
    }
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // A current folder of "/" yields a double slash here, which does no harm because both callers
    // split the result with components.
    return (error ? std::string("/") : current.string()) + "/" + std::string(path);
}

// The root counts as inside itself, so a link at the top with the target "." passes.
bool isInside(const std::string& path, const std::string& root)
{
    return path == root || PlatformKit::isStrictlyInside(path, root);
}

void checkSymbolicLink(const std::string& link, const std::string& lexicalRoot, const std::string& realRoot)
{
    const auto target = PlatformKit::symbolicLinkDestination(link);
    if (!target) {
        PlatformKit::throwFileError("Cannot read the symbolic link", shown(link), errno);
    }
    const std::string name = shown(PlatformKit::lastPathComponent(link));
    if (target->starts_with('/')) {
        throw DownloadError("unsafe absolute symlink in bundle: " + name + " \u2192 " + shown(*target),
                            DownloadError::Kind::unsafeLink);
    }
    const std::string folder = PlatformKit::deletingLastPathComponent(link);
    // A relative target counts from the link's own folder: "../c" in the link /r/a/l gives
    // /r/a/../c, which is /r/c and still inside /r.
    const std::string joined = folder + "/" + *target;
    // Lexically, and as the kernel would follow it: a link through another link and ".."
    // can leave a tree that it seems to stay in.
    const auto followed = ExtractedTreeCheck::resolvedLikeKernel(joined);
    // The followed path is compared with realRoot, not lexicalRoot, because the root may itself
    // lie below a symbolic link. A loop that also leaves the tree lexically is reported as an
    // escape.
    if (!isInside(ExtractedTreeCheck::lexicallyStandardized(joined), lexicalRoot)
        || (followed && !isInside(*followed, realRoot))) {
        throw DownloadError("unsafe symlink escape in bundle: " + name + " \u2192 " + shown(*target),
                            DownloadError::Kind::unsafeLink);
    }
    if (!followed) {
        throw DownloadError("symlink loop in bundle: " + name + " \u2192 " + shown(*target),
                            DownloadError::Kind::linkLoop);
    }
}

}  // namespace

std::string ExtractedTreeCheck::lexicallyStandardized(std::string_view path)
{
    std::vector<std::string> parts;
    for (std::string& part : components(absolute(path))) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // A ".." at the top stays at the top, as it does in the kernel: "/../a" becomes "/a".
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(std::move(part));
    }
    return join(parts);
}

// resolved holds the part of the path already free of links, pending the names still to look up.
// For /r/l/../x with l linking to /s/t, pending becomes s, t, "..", x and the answer is /s/x,
// whereas the lexical answer would be /r/x.
std::optional<std::string> ExtractedTreeCheck::resolvedLikeKernel(std::string_view path)
{
    std::deque<std::string> pending = components(absolute(path));
    std::vector<std::string> resolved;
    int linksLeft = maxLinksFollowed;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (!resolved.empty()) {
                resolved.pop_back();
            }
            continue;
        }
        resolved.push_back(std::move(part));
        const std::string current = join(resolved);
        const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(current);
        // Missing: taken as a plain folder, a ".." after it may come back to existing links.
        if (!info || info->type != PlatformKit::FileType::symbolicLink) {
            continue;
        }
        // The count starts at 40, so forty links are followed and the next one ends the search; a
        // cycle ends the same way.
        if (--linksLeft < 0) {
            return std::nullopt;
        }
        const auto target = PlatformKit::symbolicLinkDestination(current);
        // A link that cannot be read is answered like a loop, and both callers in this document
        // then throw.
        if (!target) {
            return std::nullopt;
        }
        // The link's name gives way to its target, which starts from the link's folder or, if
        // absolute, from the top.
        resolved.pop_back();
        if (target->starts_with('/')) {
            resolved.clear();
        }
        std::deque<std::string> targetParts = components(*target);
        // Put ahead of the remaining names, so that those are looked up from where the link leads.
        pending.insert(pending.begin(), targetParts.begin(), targetParts.end());
    }
    return join(resolved);
}

void ExtractedTreeCheck::validate(const std::string& root)
{
    const std::string lexicalRoot = lexicallyStandardized(root);
    const auto realRoot = resolvedLikeKernel(root);
    if (!realRoot) {
        throw PlatformKit::FileError("Cannot resolve the unpacked folder " + root + ".");
    }

    // A list of folders still to visit takes the place of recursion, so deep nesting in an archive
    // cannot exhaust the call stack.
    std::vector<std::string> folders{root};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) {
            PlatformKit::throwFileError("Cannot list the unpacked folder", shown(folder), errno);
        }
        // Closes the listing on the throwing paths too.
        const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
        while (true) {
            // readdir returns null both at the end and on failure, and only errno tells them
            // apart, so it must be zeroed before each call.
            errno = 0;
            const dirent* entry = ::readdir(listing);
            if (entry == nullptr) {
                if (errno != 0) {
                    PlatformKit::throwFileError("Cannot list the unpacked folder", shown(folder), errno);
                }
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string path = folder + "/" + std::string(name);
            if (!isInside(lexicallyStandardized(path), lexicalRoot)) {
                throw DownloadError("unsafe extracted path: " + shown(path), DownloadError::Kind::unsafeExtractedPath);
            }
            // The listing tells the type on the file systems we unpack to; only where it
            // does not is the item looked at on its own.
            PlatformKit::FileType type = PlatformKit::FileType::regular;
            if (entry->d_type == DT_UNKNOWN) {
                type = PlatformKit::requireLinkStatus(path, "Cannot inspect the unpacked item").type;
            } else if (entry->d_type == DT_LNK) {
                type = PlatformKit::FileType::symbolicLink;
            } else if (entry->d_type == DT_DIR) {
                type = PlatformKit::FileType::directory;
            }
            // Only links and folders need more work; everything else passes once its path is known
            // to be inside.
            if (type == PlatformKit::FileType::symbolicLink) {
                checkSymbolicLink(path, lexicalRoot, *realRoot);
            } else if (type == PlatformKit::FileType::directory) {
                folders.push_back(path);
            }
        }
    }
}
