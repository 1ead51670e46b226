#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// What the Settings window reads from the process environment and the file system:
/// the store base URL in force, the developer switch, the suggested monorepo root, and
/// the folders its folder chooser lists.
// Not final: QML instantiates a subclass of each registered type.
class SettingsEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// A usable VARN_BASE_URL, else the store's production base URL.
    Q_PROPERTY(QString baseURL READ baseURL CONSTANT)
    /// VARN_DEV is on: the developer section is shown.
    Q_PROPERTY(bool developerGate READ developerGate CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QString baseURL();
    [[nodiscard]] static bool developerGate();

    /// Empty once white space and line breaks are trimmed from both ends.
    Q_INVOKABLE static bool isBlank(const QString& text);
    /// The monorepo root found in the standard places, else `fallback`.
    Q_INVOKABLE static QString suggestedMonorepoRoot(const QString& fallback);
    /// The folder's sub-folders, sorted, hidden ones left out; none when it is unreadable.
    Q_INVOKABLE static QStringList subfolders(const QString& folder);
    /// The folder above; the folder itself at the root.
    Q_INVOKABLE static QString parentFolder(const QString& folder);
};

}  // namespace Dorvale
