#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace PlatformKit {

/// Opening something failed. path() is what was to be opened, reason() why it failed
/// (fit for the user, never a secret); what() holds both unless the thrower chose a text.
class WorkspaceError : public std::runtime_error {
public:
    enum class Kind {
        notFound,       ///< nothing at the path
        notLaunchable,  ///< an application bundle whose executable may not or cannot be started
        failed,         ///< the opener or the application could not be run, or reported a failure
        timedOut,       ///< the opener did not finish within the time-out
    };

    WorkspaceError(Kind kind, std::string path, std::string reason)
        : WorkspaceError(kind, path, reason, path + ": " + reason)
    {
    }
    WorkspaceError(Kind kind, std::string path, std::string reason, const std::string& message)
        : std::runtime_error(message)
        , m_kind(kind)
        , m_path(std::move(path))
        , m_reason(std::move(reason))
    {
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] const std::string& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::string m_path;
    std::string m_reason;
};

/// Opens documents, folders, web pages and applications the way the desktop does; the
/// one place that hands things to the desktop. Tests pass a fake.
class Workspace {
public:
    virtual ~Workspace() = default;

    /// Opens a URL ("scheme://…") or a file-system path. An application bundle (a folder
    /// "X.app" with Contents/Info.plist) is started from its Contents/MacOS executable,
    /// detached; anything else goes to the desktop's default handler, waiting at most
    /// `timeout` seconds for it. Throws WorkspaceError.
    virtual void open(const std::string& target, std::optional<double> timeout) = 0;
};

}  // namespace PlatformKit
