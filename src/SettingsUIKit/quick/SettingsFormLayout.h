#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// Which sections the standard settings form shows, in order, for what it was given:
/// "about", "languageAndLaunch", "language", "launchAtLogin", "appContent", "footer".
// Not final: QML instantiates a subclass of each registered type.
class SettingsFormLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showAbout MEMBER m_showAbout NOTIFY changed)
    Q_PROPERTY(bool hasLanguageTitle MEMBER m_hasLanguageTitle NOTIFY changed)
    Q_PROPERTY(bool hasLanguageBinding MEMBER m_hasLanguageBinding NOTIFY changed)
    Q_PROPERTY(bool hasLaunchAtLoginTitle MEMBER m_hasLaunchAtLoginTitle NOTIFY changed)
    Q_PROPERTY(bool hasFooter MEMBER m_hasFooter NOTIFY changed)
    Q_PROPERTY(QStringList sections READ sections NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] QStringList sections() const;

Q_SIGNALS:
    void changed();

private:
    bool m_showAbout = false;
    bool m_hasLanguageTitle = false;
    bool m_hasLanguageBinding = false;
    bool m_hasLaunchAtLoginTitle = false;
    bool m_hasFooter = false;
};

}  // namespace Dorvale
