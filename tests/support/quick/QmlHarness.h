#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>

class QQuickItem;
class QQuickWindow;

namespace DorvaleTest {

/// Makes every QML warning (a failed binding, a missing property, a type error) fail
/// the running test, with the message; other Qt messages pass through.
void installFailingQmlMessageHandler();

/// True when a Qt message is one of QML's own.
[[nodiscard]] bool isQmlMessage(const QString& category, const QString& file, const QString& message);

/// The build tree's screenshot folder (created on first use).
[[nodiscard]] std::string screenshotFolder();

/// Loads one of the application's views on its own engine, shows it and lets tests
/// drive it, look items up by object name and grab it to a PNG.
class QmlHarness final {
public:
    QmlHarness();
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    [[nodiscard]] QQmlEngine& engine() { return m_engine; }

    /// Creates the view "qml/<view>.qml" of the Dorvale module with the properties set
    /// before its bindings run; its root must be a window. Fails the test (and answers
    /// null) when the component does not build.
    QQuickWindow* load(const QString& view, const QVariantMap& initialProperties = {});
    /// The same for QML text, for the harness's own tests.
    QQuickWindow* loadText(const QByteArray& qml, const QVariantMap& initialProperties = {});

    /// Shows the window and waits until it has been exposed and drawn.
    static void show(QQuickWindow& window);
    /// Runs what is queued, then waits until every shown window has drawn a frame since:
    /// bindings, layouts and polish have caught up with what the test did, however slow
    /// the machine. Fails the test when a window draws nothing within a generous deadline.
    static void settle();
    /// Processes events until the condition holds or the time is up; answers the condition.
    /// The deadline is generous: a condition that holds ends the wait at once.
    template <typename Condition>
    static bool waitFor(Condition condition, int milliseconds = 60000);

    /// The item (or any object) of that object name below the window's content.
    [[nodiscard]] static QObject* find(QQuickWindow& window, const QString& objectName);
    /// Its "text" property; fails the test when there is no such object.
    [[nodiscard]] static QString text(QQuickWindow& window, const QString& objectName);

    /// Grabs the window into <screenshot folder>/<name>.png and answers the path; fails
    /// the test when the image is empty or cannot be written.
    static std::string screenshot(QQuickWindow& window, const std::string& name);

private:
    QQuickWindow* create(class QQmlComponent& component, const QVariantMap& initialProperties);

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
};

bool waitForCondition(const std::function<bool()>& condition, int milliseconds);

template <typename Condition>
bool QmlHarness::waitFor(Condition condition, int milliseconds)
{
    return waitForCondition(std::function<bool()>(std::move(condition)), milliseconds);
}

}  // namespace DorvaleTest
