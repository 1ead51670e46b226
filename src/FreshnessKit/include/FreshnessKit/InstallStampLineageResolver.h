#pragma once

#include "FreshnessKit/InstallStampFreshness.h"

#include "PlatformKit/Dates.h"

#include <optional>
#include <string>

/// Whether a stamped commit is merged into origin/main and how far behind it is, asked
/// of git in the stamp's source root and cached per commit under
/// ~/.cache/agent-tool-freshness so repeated runs do not ask again.
namespace FreshnessKit::InstallStampLineageResolver {

/// The lineage of the stamp's commit; absent when the stamp lacks a commit or a source
/// root, the root does not exist, or the checkout does not have the commit. A cache entry
/// younger than `cacheTTL` seconds answers without git. Each git run is ended after 2 s.
/// Only definite answers are cached: not after a run that was ended, could not start, or
/// a merge-base that failed other than "not an ancestor". A commit that is not one path
/// component is never used as a cache file name.
[[nodiscard]] std::optional<InstallStampFreshness::Lineage> resolve(const InstallStampFreshness::Stamp& stamp,
                                                                    double cacheTTL, PlatformKit::TimePoint now,
                                                                    const std::string& gitPath = "/usr/bin/git");

/// The cache file of a commit (for callers that show or clear it).
[[nodiscard]] std::string cacheFile(const std::string& commit);

}  // namespace FreshnessKit::InstallStampLineageResolver
