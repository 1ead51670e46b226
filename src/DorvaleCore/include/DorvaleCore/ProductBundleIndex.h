#pragma once

#include "InteropKit/FennexProductIndex.h"

#include "LocalizationKit/Bundle.h"

#include <string>

/// Which product index the hub uses: the developer's monorepo when it yields anything,
/// else the one packaged into the application bundle. The two are never merged.
namespace DorvaleCore::ProductBundleIndex {

using Index = InteropKit::FennexProductIndex::Index;

/// The scan of an apps folder in the file browser's order of names.
[[nodiscard]] Index load(const std::string& appsRoot);
/// The scan of the monorepo's apps folder; empty without a monorepo.
[[nodiscard]] Index loadFromMonorepo();
/// The bundle's own index resource when it has entries, else the index of the
/// application bundle that encloses the executable (the command-line tool lies in its
/// Contents/Helpers), else empty.
[[nodiscard]] Index loadBundled(const LocalizationKit::Bundle& bundle, const std::string& executablePath);
/// The packaged index of this process: the main bundle, and the first argument when it
/// names a path, else the executable's real path (a bare name says nothing of where).
[[nodiscard]] Index loadBundledForThisProcess();
[[nodiscard]] Index resolve(Index live, Index bundled);
/// resolve(loadFromMonorepo(), loadBundledForThisProcess()).
[[nodiscard]] Index current();

}  // namespace DorvaleCore::ProductBundleIndex
