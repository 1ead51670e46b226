#pragma once

#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace DorvaleTest {

/// Whether the windows' shared focus ring is drawn for `control`.
[[nodiscard]] bool focusRingShown(QQuickWindow& window, const QQuickItem& control);

/// The Tab stops whose keyboard focus a person cannot see, one line each. Walks the
/// window's Tab order with real Tab presses from wherever the focus is, once round (or
/// until `limit` presses have passed); at each stop the stop's pixels with the focus
/// are compared with its pixels while the focus is elsewhere, and every stop but a text
/// field must show the windows' one focus ring, whatever the style draws of its own.
/// `visited` receives the stops' names in order. The focus ends on the first stop.
[[nodiscard]] QStringList invisibleFocusStops(QQuickWindow& window, QStringList* visited = nullptr, int limit = 80);

}  // namespace DorvaleTest
