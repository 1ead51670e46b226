/*
 * Finds the product index, either live from the monorepo's apps folder or from what was bundled
 * with the program. current() loads both and lets resolve() choose, with the live index first.
 */
#include "DorvaleCore/ProductBundleIndex.h"

#include "DorvaleCore/DorvalePaths.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/LocalizedOrder.h"

using namespace DorvaleCore;

ProductBundleIndex::Index ProductBundleIndex::load(const std::string& appsRoot)
{
    const PlatformKit::LocalizedOrder order;
    // The comparator refers to the local order object, so it may be called only until this
    // function returns.
    return InteropKit::FennexProductIndex::load(
        appsRoot, [&order](std::string_view a, std::string_view b) { return order.compare(a, b); });
}

ProductBundleIndex::Index ProductBundleIndex::loadFromMonorepo()
{
    const std::optional<std::string> root = DorvalePaths::resolvedMonorepoRoot();
    if (!root) {
        // Without a monorepo the result is an empty index, which resolve() takes as the sign to
        // use the bundled one.
        return {};
    }
    return load(PlatformKit::appendingPathComponent(*root, "apps"));
}

ProductBundleIndex::Index ProductBundleIndex::loadBundled(const LocalizationKit::Bundle& bundle,
                                                          const std::string& executablePath)
{
    // The resource bundle comes first; the app bundle around the executable is tried only when
    // that gives nothing.
    if (Index index = InteropKit::FennexProductIndex::loadBundled(bundle); !index.empty()) {
        return index;
    }
    if (const std::optional<std::string> app = InteropKit::FennexProductIndex::enclosingAppBundle(executablePath)) {
        return InteropKit::FennexProductIndex::loadFromAppBundle(*app);
    }
    return {};
}

ProductBundleIndex::Index ProductBundleIndex::loadBundledForThisProcess()
{
    std::string executable = PlatformKit::processFirstArgument();
    // A first argument without a slash, such as a bare command name, does not say where the
    // program lies, so the real path is asked for instead.
    if (executable.find('/') == std::string::npos) {
        executable = PlatformKit::currentExecutablePath();
    }
    return loadBundled(LocalizationKit::Bundle::main(), executable);
}

ProductBundleIndex::Index ProductBundleIndex::resolve(Index live, Index bundled)
{
    // The two are not merged: a live index with a single product hides the whole bundled one.
    return live.empty() ? std::move(bundled) : std::move(live);
}

ProductBundleIndex::Index ProductBundleIndex::current()
{
    Index live = loadFromMonorepo();
    return resolve(std::move(live), loadBundledForThisProcess());
}
