/*
 * Runs QML views inside a test and turns their warnings into test failures. load and loadText both
 * end in create, which stores the built root in m_root and returns it as a window, or null after
 * recording a failure. show and settle then process events until frames have been drawn, both
 * through waitForCondition. find, text and screenshot read from a window that is already loaded.
 */
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

using namespace DorvaleTest;

namespace {

QtMessageHandler previousHandler = nullptr;

void failOnQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug and info messages never fail a test; warnings and worse do when they come from QML.
    if (type != QtDebugMsg && type != QtInfoMsg
        && isQmlMessage(QString::fromUtf8(context.category), QString::fromUtf8(context.file), message)) {
        ADD_FAILURE() << "QML warning: " << message.toStdString();
    }
    // Passed on in every case, so the earlier handler still gets the messages.
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

}  // namespace

void DorvaleTest::installFailingQmlMessageHandler()
{
    // Call it once per process: a second call would store failOnQmlWarning as its own predecessor,
    // and the first message would then recurse without end.
    previousHandler = qInstallMessageHandler(failOnQmlWarning);
}

bool DorvaleTest::isQmlMessage(const QString& category, const QString& file, const QString& message)
{
    // The prefix also covers subcategories such as qt.qml.binding.
    if (category == u"qml" || category == u"js" || category.startsWith(u"qt.qml")) {
        return true;
    }
    // Warnings of bindings and components name the QML file they come from.
    return file.endsWith(u".qml") || message.contains(u".qml:") || message.startsWith(u"qrc:/");
}

std::string DorvaleTest::screenshotFolder()
{
    const std::filesystem::path folder = DORVALE_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    return folder.string();
}

bool DorvaleTest::waitForCondition(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0, and the last round of events still counts.
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        // Waiting must process events, or timers, bindings and window exposure would make no
        // progress. The call returns once nothing is queued, so the short sleep keeps the loop
        // from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QmlHarness::QmlHarness() = default;

QmlHarness::~QmlHarness()
{
    // The view goes first, while m_engine still exists: members are destroyed only after this body
    // has run.
    m_root.reset();
    // Deferred deletions of the view's items belong to this engine.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickWindow* QmlHarness::load(const QString& view, const QVariantMap& initialProperties)
{
    // The name comes without folder or ending: Main gives qrc:/Dorvale/qml/Main.qml.
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Dorvale/qml/%1.qml").arg(view)));
    return create(component, initialProperties);
}

QQuickWindow* QmlHarness::loadText(const QByteArray& qml, const QVariantMap& initialProperties)
{
    QQmlComponent component(&m_engine);
    // Nothing has to exist at this address. It is the base for relative names in the text and the
    // file named in warnings, and its form lets isQmlMessage recognise them.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    return create(component, initialProperties);
}

QQuickWindow* QmlHarness::create(QQmlComponent& component, const QVariantMap& initialProperties)
{
    // Catches text that does not compile; errors that appear only while objects are created leave
    // a null root and are reported below.
    if (component.isError()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    m_root.reset(component.createWithInitialProperties(initialProperties));
    if (!m_root) {
        ADD_FAILURE() << "component did not build: " << component.errorString().toStdString();
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(m_root.get());
    if (window == nullptr) {
        // The object stays in m_root, but the caller gets null.
        ADD_FAILURE() << "the view's root is not a window";
    }
    return window;
}

void QmlHarness::show(QQuickWindow& window)
{
    window.show();
    bool drawn = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    window.requestUpdate();
    // Exposure alone does not prove that anything was drawn, so a swapped frame is required too.
    // The minute is only a ceiling; the wait ends as soon as both hold.
    EXPECT_TRUE(waitForCondition([&] { return window.isExposed() && drawn; }, 60000)) << "the window was never drawn";
    // The lambda refers to a local variable, so the connection must end before this function
    // returns.
    QObject::disconnect(connection);
}

void QmlHarness::settle()
{
    // Work already queued is done first, so that the frame awaited below shows its result.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The flag is shared with the lambda, so it outlives this function if a render thread is still
    // using it, and atomic because that thread may write it. QPointer turns null when the window
    // is deleted during the wait.
    struct Pending {
        QPointer<QQuickWindow> window;
        std::shared_ptr<std::atomic<bool>> drawn = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::Connection connection;
    };
    std::vector<Pending> pending;
    for (QWindow* shown : QGuiApplication::topLevelWindows()) {
        auto* window = qobject_cast<QQuickWindow*>(shown);
        // A hidden or unexposed window swaps no frames, and waiting for it would use up the whole
        // limit.
        if (window == nullptr || !window->isVisible() || !window->isExposed()) {
            continue;
        }
        Pending entry;
        entry.window = window;
        // The frame may be swapped on a render thread.
        entry.connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [drawn = entry.drawn] { *drawn = true; },
            Qt::DirectConnection);
        // update(), not requestUpdate(): only a scheduled frame is swapped.
        window->update();
        pending.push_back(std::move(entry));
    }
    const bool drawn = waitForCondition(
        [&] {
            // With no window to wait for, all_of is true at once and settle does not block.
            return std::all_of(pending.begin(), pending.end(), [](const Pending& entry) {
                // A window closed meanwhile draws no more; nothing to wait for there.
                return *entry.drawn || entry.window.isNull() || !entry.window->isExposed();
            });
        },
        60000);
    EXPECT_TRUE(drawn) << "a shown window drew no frame";
    for (const Pending& entry : pending) {
        QObject::disconnect(entry.connection);
    }
    // What the frame itself queued (e.g. items polished into a new size).
    QCoreApplication::processEvents();
}

QObject* QmlHarness::find(QQuickWindow& window, const QString& objectName)
{
    if (window.objectName() == objectName) {
        return &window;
    }
    if (window.contentItem()->objectName() == objectName) {
        return window.contentItem();
    }
    // findChild follows QObject children at any depth but not items that are only visual children;
    // findInTree in KitViews.h walks those.
    if (QObject* found = window.findChild<QObject*>(objectName)) {
        return found;
    }
    return window.contentItem()->findChild<QObject*>(objectName);
}

QString QmlHarness::text(QQuickWindow& window, const QString& objectName)
{
    QObject* object = find(window, objectName);
    if (object == nullptr) {
        ADD_FAILURE() << "no object named " << objectName.toStdString();
        return {};
    }
    // An object without a text property gives an empty string as well, with no failure.
    return object->property("text").toString();
}

std::string QmlHarness::screenshot(QQuickWindow& window, const std::string& name)
{
    const QImage image = window.grabWindow();
    EXPECT_FALSE(image.isNull()) << "grabbing " << name << " gave no image";
    const std::string path = screenshotFolder() + "/" + name + ".png";
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << "cannot write " << path;
    // The path is returned even when grabbing or saving failed; the failure is already recorded by
    // then.
    return path;
}
