#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QRectF>

class QQuickItem;
class QQuickWindow;

namespace Dorvale {

/// Tells assistive technology where the controls of one block are each time a frame
/// draws them somewhere new. Qt Quick tells a control's place only when the control is
/// shown, which for a block shown by a change of state is before the layout has placed
/// it, and never tells that a layout moved it; a magnifier or a reader that follows the
/// focus would be left at the old place. Lives as long as the block, as its child.
class PlaceFollower : public QObject {
    Q_OBJECT

public:
    explicit PlaceFollower(QQuickItem* block);

private:
    void followFramesOf(QQuickWindow* window);
    /// After a frame: tells each shown item of the block that is new or drawn elsewhere.
    void tellMoved();
    void collectShown(QQuickItem* item, QHash<QQuickItem*, QRectF>& places) const;

    QQuickItem* m_block;
    QMetaObject::Connection m_frames;
    /// Where each item was last told, by the frame that drew it; only shown items.
    QHash<QQuickItem*, QRectF> m_told;
};

}  // namespace Dorvale
