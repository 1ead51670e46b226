#pragma once

#include "DorvaleCore/VarnLibraryApp.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// The developer's fleet as found on disk: one row per application folder of the
/// monorepo (`<root>/apps/<name>` holding the package manifest), matched with its
/// installed bundle and its source freshness. Without a monorepo, three fixed rows that
/// can only be matched against installed bundles. Reads only; every call looks afresh.
class LibraryCatalog final {
public:
    using RootSearch = std::function<std::optional<std::string>()>;

    /// `repoRoot` forces the monorepo root; otherwise `rootSearch` (default: the hub's
    /// standard search) is asked on every call. `installRoots` are the folders searched
    /// for installed bundles (default: /Applications, then ~/Applications).
    explicit LibraryCatalog(std::optional<std::string> repoRoot = std::nullopt,
                            std::optional<std::vector<std::string>> installRoots = std::nullopt,
                            RootSearch rootSearch = {});

    [[nodiscard]] const std::optional<std::string>& forcedRoot() const { return m_forcedRoot; }
    [[nodiscard]] const std::vector<std::string>& installRoots() const { return m_installRoots; }

    /// The forced root, else the searched one.
    [[nodiscard]] std::optional<std::string> repoRoot() const;

    /// Every application, folder names in plain text order; the fixed rows without a root.
    /// An unreadable apps folder is reported on standard error and gives an empty list.
    [[nodiscard]] std::vector<VarnLibraryApp> discover() const;
    /// The application whose folder is the trimmed id (or the id + "-tarko"), else the one
    /// whose shown name or folder name is the text; absent when none.
    [[nodiscard]] std::optional<VarnLibraryApp> discover(std::string_view id) const;

    /// "binding"."product_id" of <directory>/varn-product.json when it is an integer.
    [[nodiscard]] static std::optional<std::int64_t> readProductId(const std::string& directory);

    /// The folder name as a display name: "-tarko" removed, "-" separated words
    /// capitalised and joined by blanks.
    [[nodiscard]] static std::string prettify(std::string_view folderName);
    /// 1, 0 or -1 as version a is above, equal to or below b, comparing only the
    /// dot-separated pieces that read as integers (a missing position counts as 0).
    [[nodiscard]] static int compareSemantic(std::string_view a, std::string_view b);
    /// The first README.md line (of its first 2,048 bytes) that is neither empty nor a
    /// heading, cut to 120 characters; empty when there is none.
    [[nodiscard]] static std::string readmeOneLine(const std::string& folder);

private:
    struct Draft;

    [[nodiscard]] std::optional<VarnLibraryApp> discoverByDisplayName(const std::string& appsDir,
                                                                      const std::string& displayName) const;
    [[nodiscard]] std::vector<VarnLibraryApp> discoverInstalledOnly() const;
    [[nodiscard]] Draft makeDraft(const std::string& id, const std::string& directory) const;
    [[nodiscard]] static std::vector<VarnLibraryApp> finish(const std::vector<Draft>& drafts);

    std::optional<std::string> m_forcedRoot;
    std::vector<std::string> m_installRoots;
    RootSearch m_rootSearch;
};

}  // namespace DorvaleCore
