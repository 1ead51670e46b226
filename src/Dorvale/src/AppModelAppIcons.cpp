// The sources of the fleet and developer-tool icons, and the provider that serves them.

#include "Dorvale/AppModel.h"

#include "Dorvale/AppIconProvider.h"

#include <QQmlEngine>

using namespace Dorvale;

QString AppModel::monorepoIconSource(const QString& appId) const
{
    std::optional<std::string> installPath;
    std::optional<std::string> sourceDirectory;
    if (m_library) {
        for (const DorvaleCore::VarnLibraryApp& app : m_library->apps) {
            if (app.id == appId.toStdString()) {
                installPath = app.installPath;
                sourceDirectory = app.sourceDirectory;
                break;
            }
        }
    }
    // An unknown id still gives a URL, built from two empty optionals.
    return QStringLiteral("image://%1/").arg(QLatin1String(AppIconProvider::providerId)) +
           AppIconProvider::monorepoSource(installPath, sourceDirectory);
}

QString AppModel::toolIconSource(const QString& cli) const
{
    return QStringLiteral("image://%1/").arg(QLatin1String(AppIconProvider::providerId)) +
           AppIconProvider::toolSource(cli);
}

void AppModel::attachAppIcons(QObject* item)
{
    QQmlEngine* engine = item ? qmlEngine(item) : nullptr;
    // The engine takes ownership of the provider, so a second call must not add another.
    if (engine && !engine->imageProvider(QString::fromLatin1(AppIconProvider::providerId))) {
        engine->addImageProvider(QString::fromLatin1(AppIconProvider::providerId),
                                 new AppIconProvider(m_setup.applicationRoot));
    }
}
