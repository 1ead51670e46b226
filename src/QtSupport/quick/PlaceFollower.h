#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QRectF>

class QQuickItem;
class QQuickWindow;

namespace Dorvale {

/// Tells assistive technology where each control of one block is once a frame has drawn
/// it after it was shown, and again when a layout moves it within what it scrolls with.
/// Qt Quick tells a control's place only when the control is shown, which for a block
/// shown by a change of state is before the layout has placed it, and never tells that
/// a layout moved it; a magnifier or a reader that follows the focus would be left at
/// the old place. A pane scrolling is told nothing: it moves every control at every
/// frame, and a reader told each move falls behind what it has to say. Lives as long as
/// the block, as its child.
class PlaceFollower : public QObject {
    Q_OBJECT

public:
    explicit PlaceFollower(QQuickItem* block);

private:
    void followFramesOf(QQuickWindow* window);
    /// After a frame: tells each shown item of the block that is new, or placed
    /// elsewhere within what it scrolls with.
    void tellPlaced();
    void collectShown(QQuickItem* item, const QQuickItem* scrolled, QHash<QQuickItem*, QRectF>& places) const;

    QQuickItem* m_block;
    QMetaObject::Connection m_frames;
    /// Where each item was last told, within what it scrolls with; only shown items.
    QHash<QQuickItem*, QRectF> m_told;
};

}  // namespace Dorvale
