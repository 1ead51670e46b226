#pragma once

#include <QPointF>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace DorvaleTest {

/// What a person cannot reach in a window, tried the way a person tries it, on the top
/// layer (the last popup shown, else the window itself), one line per fault:
/// - a scroll area whose shown part runs outside the window, or lies under something
///   else drawn over it (as a status strip over the bottom of a list);
/// - an enabled control that the mouse wheel never brings wholly into view, or whose
///   centre, once in view, a click would not reach (something else takes it).
/// Each scroll area is wheeled from its start to its end and left at its start again;
/// a virtualised view is walked through all its rows, each control judged as it shows.
[[nodiscard]] QStringList reachFaults(QQuickWindow& window);

/// The item a left click at the scene point would go to: the topmost visible, enabled
/// item there that takes a press (a mouse area, a control, a tap handler's item),
/// under every clipping parent; null when none.
[[nodiscard]] QQuickItem* itemTakingClick(QQuickWindow& window, QPointF scenePoint);

/// One turn of the mouse wheel (down when `down`) at the scene point, as a mouse sends it.
void turnWheel(QQuickWindow& window, QPointF scenePoint, bool down);

}  // namespace DorvaleTest
