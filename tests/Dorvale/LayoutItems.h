#pragma once

#include <QRectF>
#include <QString>

#include <vector>

class QObject;
class QQuickItem;

namespace DorvaleTest {

/// What the window audits ask of the items of a drawn window.
namespace LayoutItems {

/// Lines drawn on a shared edge, and the rounding of scaled layouts, are no fault.
inline constexpr double tolerance = 1.0;

/// `inner` lies inside `outer`, within the tolerance.
[[nodiscard]] bool within(const QRectF& inner, const QRectF& outer);

/// True when the object's class or one of its bases has that name.
[[nodiscard]] bool inherits(const QObject& object, const char* className);
/// A button of any kind, a text field or area, a combo box, a slider or spin box, an
/// editable bare text, or any item that takes focus by Tab; not a part of another.
[[nodiscard]] bool isControl(const QQuickItem& item);
[[nodiscard]] bool isFlickable(const QQuickItem& item);
[[nodiscard]] double effectiveOpacity(const QQuickItem& item);
[[nodiscard]] QRectF sceneRect(const QQuickItem& item);
/// What of the item is drawn: its frame cut by every clipping parent and the window.
[[nodiscard]] QRectF drawnRect(const QQuickItem& item, const QRectF& window);
/// Its name (or class, text and nearest named parent) and where it lies.
[[nodiscard]] QString describe(const QQuickItem& item);
/// The popup the item lies in, or null for the window itself.
[[nodiscard]] const QQuickItem* layerOf(const QQuickItem& item);
[[nodiscard]] bool isAncestor(const QQuickItem& ancestor, const QQuickItem& item);
/// The shown controls at and below `item`, in the order they are declared.
void collectControls(QQuickItem& item, std::vector<QQuickItem*>& controls);

}  // namespace LayoutItems

}  // namespace DorvaleTest
