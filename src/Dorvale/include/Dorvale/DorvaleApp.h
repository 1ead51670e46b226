#pragma once

#include "Dorvale/AppModel.h"
#include "Dorvale/StoreImageProvider.h"

#include "FennexUpdates.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace Dorvale {

/// The application shell: owns the one model and the QML engine, opens hub windows (at
/// launch and for New Window) over that model, and carries out the menu's commands.
/// Closing the last window leaves the process running. GUI thread only.
class DorvaleApp final : public QObject {
    Q_OBJECT

public:
    explicit DorvaleApp(AppModelSetup setup, QObject* parent = nullptr);
    ~DorvaleApp() override;

    [[nodiscard]] AppModel& model() { return *m_model; }
    [[nodiscard]] QQmlEngine& engine() { return m_engine; }
    /// The application's self-updater.
    [[nodiscard]] FennexUpdates& updates() { return *m_updates; }
    /// The update dialog when it is open.
    [[nodiscard]] QQuickWindow* updateDialog() const { return m_updateDialog.data(); }
    /// The windows' product pictures ("image://hero/…"), owned by the engine.
    [[nodiscard]] StoreImageProvider& heroImages() { return *m_heroImages; }

    /// Opens one more hub window (860×560, at least 720×480) and shows it.
    QQuickWindow* openHubWindow();
    /// The launch's first window: the model's state starts loading first, so that the
    /// store answers while the window is being built rather than after it is shown, and
    /// the window's first showing does not load it a second time.
    QQuickWindow* openFirstWindow();
    /// The hub windows still open, oldest first.
    [[nodiscard]] std::vector<QQuickWindow*> hubWindows() const;
    /// Brings the first window forward; with none open, opens one.
    void reopen();

    /// The launch chores: the updater started, the dock policy (regular preferred), the
    /// health pulse, the first window raised.
    void finishLaunching();

    // Settings window (src/DorvaleAppSettings.cpp).
    /// Opens the one Settings window (at least 400×280), or brings it forward.
    QQuickWindow* openSettingsWindow();
    /// The Settings window while it is open.
    [[nodiscard]] QQuickWindow* settingsWindow() const;

Q_SIGNALS:
    /// Launching has finished (the launch chores ran).
    void didFinishLaunching();

private:
    std::unique_ptr<AppModel> m_model;
    QQmlEngine m_engine;
    StoreImageProvider* m_heroImages = nullptr;
    std::vector<QPointer<QQuickWindow>> m_windows;
    std::unique_ptr<FennexUpdates> m_updates;
    QPointer<QQuickWindow> m_updateDialog;

    void showUpdateDialog();
    /// Builds the module's window from `qmlFile` over the model, with these other initial
    /// `properties`; a closed one deletes itself. Null (and a log line naming `what`) when
    /// the file does not build.
    QQuickWindow* buildWindow(const QString& qmlFile, const char* what, QVariantMap properties = {});
    /// Builds a hub window with these initial `properties`, keeps it and shows it.
    QQuickWindow* showNewHubWindow(QVariantMap properties);
    QPointer<QQuickWindow> m_settingsWindow;
};

}  // namespace Dorvale
