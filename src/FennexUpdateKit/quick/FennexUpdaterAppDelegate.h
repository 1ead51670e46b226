#pragma once

#include "FennexUpdates.h"
#include "QtWindowAppDelegate.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace Dorvale {

/// The standard window delegate that also starts the self-update host: after the base's
/// did-finish-launching (the dock policy, then the windows to the front) it starts
/// `updates`, unless `enablesFennexUpdates` is off. The property plays the part of a
/// subclass's override, as the base's three do. GUI thread only.
// Not final: QML instantiates a subclass of each registered type.
class FennexUpdaterAppDelegate : public QtWindowAppDelegate {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enablesFennexUpdates READ enablesFennexUpdates WRITE setEnablesFennexUpdates NOTIFY updatesSettingChanged)
    /// The host it starts (a FennexUpdates); without one it starts nothing.
    Q_PROPERTY(QObject* updates READ updatesObject WRITE setUpdatesObject NOTIFY updatesSettingChanged)

public:
    explicit FennexUpdaterAppDelegate(QObject* parent = nullptr);
    /// With a bundle identifier of the caller's (tests); absent: the main bundle's.
    FennexUpdaterAppDelegate(std::optional<std::string> bundleId, QObject* parent);

    [[nodiscard]] bool enablesFennexUpdates() const { return m_enablesUpdates; }
    void setEnablesFennexUpdates(bool enables);
    [[nodiscard]] FennexUpdates* updates() const { return m_updates; }
    void setUpdates(FennexUpdates* updates);
    [[nodiscard]] QObject* updatesObject() const { return m_updates; }
    void setUpdatesObject(QObject* updates) { setUpdates(qobject_cast<FennexUpdates*>(updates)); }

    void applicationDidFinishLaunching() override;

Q_SIGNALS:
    void updatesSettingChanged();

private:
    bool m_enablesUpdates = true;
    QPointer<FennexUpdates> m_updates;
};

}  // namespace Dorvale
