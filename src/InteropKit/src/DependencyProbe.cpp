/*
 * Checks whether declared dependencies are present on this machine and reports one finding per
 * dependency, in input order. probe hands a dependency to probeOne, which picks a check by its
 * kind string; executable kinds go through resolveExecutable and the search path fixed at
 * construction. A missing dependency becomes a finding, not an exception, and Report::ok folds the
 * findings into one answer.
 */
#include "InteropKit/DependencyProbe.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <algorithm>
#include <utility>

using namespace InteropKit;

namespace {

using Kind = Capabilities::DependencyKind;

DependencyProbe::Finding finding(const Capabilities::Dependency& dependency, bool ok, std::string status,
                                 std::string detail)
{
    return DependencyProbe::Finding{dependency.id, dependency.kind,     dependency.ref,   dependency.required,
                                    ok,            std::move(status),   std::move(detail)};
}

}  // namespace

// Only a required finding that failed makes this false; a missing optional one is tolerated, and
// an empty report is ok.
bool DependencyProbe::Report::ok() const
{
    return std::all_of(findings.begin(), findings.end(),
                       [](const Finding& finding) { return !finding.required || finding.ok; });
}

// A supplied pathEnv wins even when it holds an empty string. The process PATH is read just once,
// when the argument is absent, so later environment changes go unseen.
DependencyProbe::DependencyProbe(std::optional<std::string> pathEnv, std::string homebrewPrefix)
    : pathEnv(pathEnv ? std::move(*pathEnv) : PlatformKit::environmentValue("PATH").value_or(""))
    , homebrewPrefix(std::move(homebrewPrefix))
{
}

DependencyProbe::Report DependencyProbe::probe(const std::vector<Capabilities::Dependency>& dependencies) const
{
    Report report;
    report.findings.reserve(dependencies.size());
    for (const Capabilities::Dependency& dependency : dependencies) {
        report.findings.push_back(probeOne(dependency));
    }
    return report;
}

DependencyProbe::Finding DependencyProbe::probeOne(const Capabilities::Dependency& dependency) const
{
    const std::string& kind = dependency.kind;
    if (kind == Kind::command || kind == Kind::brewFormula || kind == Kind::brewCask) {
        // The package manager is never asked: a formula or cask counts when its
        // executable is on the search path.
        if (const auto path = resolveExecutable(dependency.ref)) {
            return finding(dependency, true, "present", *path);
        }
        return finding(dependency, false, "missing", "not found on PATH");
    }
    if (kind == Kind::cli) {
        // These two folders are tried before the search path, so a CLI here wins over a same-named
        // one that PATH would find.
        for (const std::string& candidate : {homebrewPrefix + "/bin/" + dependency.ref,
                                             PlatformKit::homeDirectory() + "/.local/bin/" + dependency.ref}) {
            if (PlatformKit::isExecutableFile(candidate)) {
                return finding(dependency, true, "present", candidate);
            }
        }
        if (const auto path = resolveExecutable(dependency.ref)) {
            return finding(dependency, true, "present", *path);
        }
        return finding(dependency, false, "missing", "CLI not found");
    }
    if (kind == Kind::path) {
        const std::string expanded = Capabilities::expandingTilde(dependency.ref);
        if (PlatformKit::pathExists(expanded)) {
            return finding(dependency, true, "present", expanded);
        }
        return finding(dependency, false, "missing", "path not found: " + expanded);
    }
    // Nothing is inspected for these kinds, yet ok is true, so they cannot fail a report even when
    // required; only the status string sets them apart from a real hit.
    if (kind == Kind::permission || kind == Kind::credential) {
        return finding(dependency, true, "unchecked", "declaration-only in probe v1");
    }
    return finding(dependency, true, "unknown-kind", "not probed");
}

std::optional<std::string> DependencyProbe::resolveExecutable(const std::string& name) const
{
    if (name.starts_with('/')) {
        return PlatformKit::isExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    }
    std::size_t start = 0;
    while (start <= pathEnv.size()) {
        // find gives npos for the last entry and min clamps it to the string's end. With /a:/b,
        // start 0 yields end 2, start 3 yields end 5, and start 6 then passes size 5 and ends the
        // loop.
        const std::size_t end = std::min(pathEnv.find(':', start), pathEnv.size());
        if (end > start) {
            const std::string candidate = pathEnv.substr(start, end - start) + "/" + name;
            if (PlatformKit::isExecutableFile(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}
