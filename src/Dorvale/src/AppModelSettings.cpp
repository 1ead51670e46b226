// The model's members that the Settings window needs.

#include "Dorvale/AppModel.h"

#include "CommandKit/ProcessWorkspace.h"

#include <exception>

using namespace Dorvale;

// Any std::exception is turned into its message text inside the worker, so success arrives as
// nullopt and a failure as a string. Success leaves the last action line as it was.
void AppModel::openExternalURL(const QString& url)
{
    // Taken into locals so that the worker holds the pointer and its own std::string and does not
    // reach through the model.
    PlatformKit::Workspace* workspace = m_setup.workspace;
    const std::string target = url.toStdString();
    runInBackground(
        [workspace, target]() -> std::optional<std::string> {
            try {
                if (workspace != nullptr) {
                    workspace->open(target, linkOpenSeconds);
                } else {
                    CommandKit::ProcessWorkspace().open(target, linkOpenSeconds);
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
