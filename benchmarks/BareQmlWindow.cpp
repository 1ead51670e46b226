// The least a QML window of this Qt costs: a window with one line of text, launched by
// the hub window benchmark as the yardstick for the hub's own launch. Prints what
// FirstFrameProbe reports for its first frame.

#include "FirstFrameProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    FirstFrameProbe::Milestones milestones;
    milestones.note("main");
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 860
    height: 560
    visible: true
    title: "Dorvale"
    Text { anchors.centerIn: parent; text: "Dorvale" }
}
)");
    if (engine.rootObjects().isEmpty()) {
        return 2;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    if (window == nullptr) {
        return 2;
    }
    milestones.note("window");
    return FirstFrameProbe::reportFirstFrame(*window, [] { return true; }, milestones);
}
