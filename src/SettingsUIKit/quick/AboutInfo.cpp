/*
 * Turns a bundle's about values into ready texts for QML. A setter that sees a new value runs
 * reload, which rebuilds all the texts and emits the one shared signal.
 */
#include "AboutInfo.h"

#include "SettingsUIKit/AboutSection.h"

#include "LocalizationKit/Bundle.h"

using namespace Dorvale;

// The format must be set before reload, which builds the version line from it.
AboutInfo::AboutInfo(QObject* parent) : QObject(parent), m_versionFormat(versionFormatKey())
{
    reload();
}

QString AboutInfo::versionFormatKey()
{
    return QString::fromUtf8(SettingsUIKit::AboutSection::versionFormatKey.data(),
                             static_cast<qsizetype>(SettingsUIKit::AboutSection::versionFormatKey.size()));
}

void AboutInfo::setBundlePath(const QString& path)
{
    if (path != m_bundlePath) {
        m_bundlePath = path;
        reload();
    }
}

void AboutInfo::setShowBundleID(bool show)
{
    if (show != m_showBundleID) {
        m_showBundleID = show;
        reload();
    }
}

void AboutInfo::setVersionFormat(const QString& format)
{
    if (format != m_versionFormat) {
        m_versionFormat = format;
        reload();
    }
}

void AboutInfo::reload()
{
    std::optional<LocalizationKit::Bundle> bundle;
    // Without a path, or when open yields no bundle, the main bundle's values are shown.
    if (!m_bundlePath.isEmpty()) {
        bundle = LocalizationKit::Bundle::open(m_bundlePath.toStdString());
    }
    const SettingsUIKit::AboutSection about =
        SettingsUIKit::AboutSection::fromBundle(bundle ? *bundle : LocalizationKit::Bundle::main(), m_showBundleID);
    m_appName = QString::fromStdString(about.appName);
    m_versionLine = QString::fromStdString(about.versionLine(m_versionFormat.toStdString()));
    // An absent identifier line becomes an empty string, as a QString property has no absent
    // state.
    m_bundleIDLine = QString::fromStdString(about.bundleIDLine().value_or(std::string()));
    Q_EMIT changed();
}
