// The model's members that the Settings window needs.

#include "Dorvale/AppModel.h"

#include "CommandKit/ProcessWorkspace.h"

#include <exception>
#include <memory>

using namespace Dorvale;

void AppModel::applyMonorepoRoot(const QString& path)
{
    DorvaleCore::DorvaleService* service = m_service.get();
    const std::string given = path.toStdString();
    runInBackground(
        [service, given] {
            service->setMonorepoRoot(given);
            return true;
        },
        [this, path](bool) {
            setMonorepoRootPath(path);
            // The line follows the refresh, so it is not overwritten by the refresh's own.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(this, &AppModel::refreshed, this, [this, path, connection] {
                disconnect(*connection);
                setLastActionLog(QStringLiteral("✓ monorepo root → ") + path);
            });
            refresh();
        });
}

void AppModel::openExternalURL(const QString& url)
{
    PlatformKit::Workspace* workspace = m_setup.workspace;
    const std::string target = url.toStdString();
    runInBackground(
        [workspace, target]() -> std::optional<std::string> {
            try {
                if (workspace != nullptr) {
                    workspace->open(target, std::nullopt);
                } else {
                    CommandKit::ProcessWorkspace().open(target, std::nullopt);
                }
                return std::nullopt;
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        },
        [this](std::optional<std::string> failure) {
            if (failure) {
                setLastActionLog(QStringLiteral("✗ ") + QString::fromStdString(*failure));
            }
        });
}
