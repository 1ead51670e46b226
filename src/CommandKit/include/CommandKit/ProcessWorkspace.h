#pragma once

#include "PlatformKit/Workspace.h"

#include <optional>
#include <string>
#include <string_view>

namespace CommandKit {

/// The desktop's Workspace: URLs, folders and documents go to `xdg-open` (run with the
/// program's environment unchanged, so the desktop session's variables reach it), and an
/// application bundle is started from `Contents/MacOS/<CFBundleExecutable>`, detached.
/// The bundle's executable name comes from files that were downloaded, so it is started
/// only when it is one plain name whose file lies in that bundle's Contents/MacOS (links
/// resolved) and is executable.
class ProcessWorkspace final : public PlatformKit::Workspace {
public:
    static constexpr std::string_view xdgOpenPath = "/usr/bin/xdg-open";

    /// `opener`: the program that opens URLs and paths (tests pass a fake).
    explicit ProcessWorkspace(std::string opener = std::string(xdgOpenPath));

    void open(const std::string& target, std::optional<double> timeout) override;

    /// The executable that would start the bundle. Throws WorkspaceError (notLaunchable).
    [[nodiscard]] static std::string bundleExecutable(const std::string& bundlePath);

private:
    void openWithDesktop(const std::string& target, std::optional<double> timeout) const;

    const std::string m_opener;
};

}  // namespace CommandKit
