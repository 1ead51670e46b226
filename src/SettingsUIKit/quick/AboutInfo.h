#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// The about section's texts, read from a bundle's information dictionary (the main
/// bundle unless a path is given).
// Not final: QML instantiates a subclass of each registered type.
class AboutInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// A bundle folder ("X.app"); empty: the running application's bundle.
    Q_PROPERTY(QString bundlePath READ bundlePath WRITE setBundlePath NOTIFY changed)
    Q_PROPERTY(bool showBundleID READ showBundleID WRITE setShowBundleID NOTIFY changed)
    /// The version line's format as the application's table words it (two text slots).
    Q_PROPERTY(QString versionFormat READ versionFormat WRITE setVersionFormat NOTIFY changed)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    /// "v1.4.0 (27)".
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    /// The identifier line; empty when it is not shown.
    Q_PROPERTY(QString bundleIDLine READ bundleIDLine NOTIFY changed)

public:
    explicit AboutInfo(QObject* parent = nullptr);

    /// The version line's format key.
    Q_INVOKABLE static QString versionFormatKey();

    [[nodiscard]] QString bundlePath() const { return m_bundlePath; }
    void setBundlePath(const QString& path);
    [[nodiscard]] bool showBundleID() const { return m_showBundleID; }
    void setShowBundleID(bool show);
    [[nodiscard]] QString versionFormat() const { return m_versionFormat; }
    void setVersionFormat(const QString& format);

    [[nodiscard]] QString appName() const { return m_appName; }
    [[nodiscard]] QString versionLine() const { return m_versionLine; }
    [[nodiscard]] QString bundleIDLine() const { return m_bundleIDLine; }

Q_SIGNALS:
    void changed();

private:
    void reload();

    QString m_bundlePath;
    bool m_showBundleID = false;
    QString m_versionFormat;
    QString m_appName;
    QString m_versionLine;
    QString m_bundleIDLine;
};

}  // namespace Dorvale
