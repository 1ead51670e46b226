#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QQuickItem;
class QQuickWindow;

namespace DorvaleTest {

/// What a person could not use in a window as it is drawn now, one line per fault:
/// - a visible, enabled control outside the window, or outside the scroll area (or
///   clipping parent) that holds it, so no scrolling brings it into reach;
/// - two visible controls of one layer (the window, or one popup) drawn over each other;
/// - a visible control with no accessible name.
/// A control is a button of any kind, a text field, a combo box, a slider or spin box,
/// or any item that takes focus by Tab. `unnamedAllowed` lists the object names whose
/// empty accessible name is intended.
[[nodiscard]] QStringList layoutFaults(QQuickWindow& window, const QStringList& unnamedAllowed = {});

/// The window's visible controls, in the order they are drawn, by the rule above.
[[nodiscard]] std::vector<QQuickItem*> visibleControls(QQuickWindow& window);
/// The control's name (or class, text and named parent) and its place in the window.
[[nodiscard]] QString describeControl(const QQuickItem& control);

}  // namespace DorvaleTest
