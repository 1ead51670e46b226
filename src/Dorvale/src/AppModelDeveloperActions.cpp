// The developer side of the model beside validation: shipping missing tools, opening a
// developer tool, choosing the monorepo root.

#include "Dorvale/AppModel.h"

#include "DorvaleCore/ValidationToolLaunch.h"

#include "PlatformKit/ApplicationBundles.h"
#include "PlatformKit/FileSystem.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Dorvale;

// Runs the developer's side actions off the calling thread and reports each through the last
// action log. The slow part works on the service or the workspace through captured pointers, and a
// follow-up then changes the model. Follow-ups are chained, so that a validation run, a caller's
// continuation or a refresh starts only after the step before it.
void AppModel::installValidationDependencies()
{
    DorvaleCore::DorvaleService* service = m_service.get();
    runBusyThen(text(QStringLiteral("busy.install_validation_deps")), [this, service] {
        const std::vector<std::string> lines = service->installValidationDependencies();
        QStringList joined;
        for (const std::string& line : lines) {
            joined.push_back(QString::fromStdString(line));
        }
        // The install lines are logged first, and done is handed on to the validation run, so the
        // action ends only when that run reports back.
        return [this, line = joined.join(QStringLiteral(" | "))](const Done& done) {
            setLastActionLog(line);
            runPreShipValidationThen(done);
        };
    });
}

void AppModel::openValidationTool(const QString& cli)
{
    openValidationTool(cli, {});
}

// The continuation, if there is one, runs whether the tool is unknown, fails to open or opens.
void AppModel::openValidationTool(const QString& cli, std::function<void()> then)
{
    const std::optional<std::string> bundleID = DorvaleCore::ValidationToolLaunch::bundleID(cli.toStdString());
    // This case is answered at once, so the continuation may run before the method returns.
    if (!bundleID) {
        setLastActionLog(formatted(QStringLiteral("AppModel.string"), {cli}));
        if (then) {
            then();
        }
        return;
    }
    // "open -b <id>": the installed bundle with that identifier, started by the workspace.
    const std::vector<std::string> roots = {m_setup.applicationRoot,
                                            PlatformKit::appendingPathComponent(m_setup.home, "Applications")};
    PlatformKit::Workspace* workspace = &m_service->workspace();
    runInBackground(
        [workspace, roots, id = *bundleID]() -> std::optional<std::string> {
            // A missing bundle and a failed launch both become text here, and the callback handles
            // them alike; an empty optional means the tool was opened.
            try {
                const std::optional<std::string> bundle = PlatformKit::applicationBundleWithIdentifier(id, roots);
                if (!bundle) {
                    throw PlatformKit::WorkspaceError(PlatformKit::WorkspaceError::Kind::notFound, id,
                                                      "no installed application has this identifier");
                }
                workspace->open(*bundle, std::nullopt);
                return std::nullopt;
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        },
        [this, cli, then = std::move(then)](std::optional<std::string> failure) {
            if (failure) {
                setLastActionLog(formatted(QStringLiteral("AppModel.string-2"), {cli, QString::fromStdString(*failure)}));
            }
            if (then) {
                then();
            }
        });
}

void AppModel::applyMonorepoRoot(const QString& path)
{
    DorvaleCore::DorvaleService* service = m_service.get();
    runInBackground(
        [service, root = path.toStdString()] {
            service->setMonorepoRoot(root);
            return true;
        },
        [this, path](bool) {
            // Reached after the service has taken the new root, so the refresh that follows works
            // with it. The log line waits for the end of the refresh, which may write a line of
            // its own.
            setMonorepoRootPath(path);
            refreshThen([this, path] { setLastActionLog(QStringLiteral("✓ monorepo root → ") + path); });
        });
}
