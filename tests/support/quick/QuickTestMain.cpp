// The GUI tests' own main: one QGuiApplication for the whole run, on the offscreen
// platform with Qt Quick's software renderer (so windows can be grabbed without a GPU),
// and a message handler that turns every QML warning into a test failure. Each program
// brings its statically linked QML modules in with a file of its own (Q_IMPORT_QML_PLUGIN).

#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdlib>

int main(int argc, char* argv[])
{
    testing::InitGoogleTest(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr || *std::getenv("QT_QPA_PLATFORM") == '\0') {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    DorvaleTest::installFailingQmlMessageHandler();
    const int result = RUN_ALL_TESTS();
    // The scene graph frees textures whose pictures went away only at the end of a
    // later frame; draw one more, so that the leak check at exit sees only what the
    // tests themselves left behind.
    {
        QQuickWindow last;
        last.resize(1, 1);
        (void)last.grabWindow();
    }
    return result;
}
