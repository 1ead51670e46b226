/*
 * Answers questions about the environment, paths and folders by asking DorvaleCore, PlatformKit
 * and QDir afresh on each call, converting between QString and std::string on the way. Nothing is
 * kept between calls.
 */
#include "SettingsEnvironment.h"

#include "DorvaleCore/DorvaleDeveloperGate.h"
#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/VarnEndpoint.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Text.h"

#include <QDir>

using namespace Dorvale;

QString SettingsEnvironment::baseURL()
{
    return QString::fromStdString(DorvaleCore::VarnEndpoint::resolved(PlatformKit::currentEnvironment()));
}

bool SettingsEnvironment::developerGate()
{
    return DorvaleCore::DorvaleDeveloperGate::isEnabled(PlatformKit::currentEnvironment());
}

bool SettingsEnvironment::isBlank(const QString& text)
{
    return PlatformKit::trimWhitespaceAndNewlines(text.toStdString()).empty();
}

QString SettingsEnvironment::suggestedMonorepoRoot(const QString& fallback)
{
    const auto found = DorvaleCore::DorvalePaths::resolvedMonorepoRoot();
    return found ? QString::fromStdString(*found) : fallback;
}

QStringList SettingsEnvironment::subfolders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QString SettingsEnvironment::parentFolder(const QString& folder)
{
    QDir dir(folder);
    // When cdUp fails, as it does at the root, the answer is the absolute path of the folder
    // itself: /home/user gives /home, while / stays /.
    return dir.cdUp() ? dir.absolutePath() : QDir(folder).absolutePath();
}
