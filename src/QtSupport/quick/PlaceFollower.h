#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QRectF>
#include <QTimer>

class QQuickItem;
class QQuickWindow;

namespace Dorvale {

/// Tells assistive technology where each control of one block is once a frame has drawn
/// it after it was shown, and again once a layout that moved it within what it scrolls
/// with holds still. Qt Quick tells a control's place only when the control is shown,
/// which for a block shown by a change of state is before the layout has placed it, and
/// never tells that a layout moved it; a magnifier or a reader that follows the focus
/// would be left at the old place. A pane scrolling is told nothing, and a window being
/// resized nothing until it stops: either moves every control at every frame, and a
/// reader told each move falls behind what it has to say. Lives as long as the block, as
/// its child.
class PlaceFollower : public QObject {
    Q_OBJECT

public:
    explicit PlaceFollower(QQuickItem* block);

private:
    using Places = QHash<QQuickItem*, QRectF>;

    void followFramesOf(QQuickWindow* window);
    /// After a frame: tells each shown item of the block that is new; one placed
    /// elsewhere within what it scrolls with waits until the layout holds still.
    void frameDrawn();
    /// Tells each shown item placed elsewhere than it was last told.
    void tellMoved();
    [[nodiscard]] Places shownPlaces() const;
    void collectShown(QQuickItem* item, const QQuickItem* scrolled, Places& places) const;

    QQuickItem* m_block;
    QMetaObject::Connection m_frames;
    /// Where each item was last told, within what it scrolls with; only shown items.
    Places m_told;
    /// Where the last frame drew them: a frame that draws one elsewhere is a layout
    /// still moving.
    Places m_drawn;
    QTimer m_still;
};

}  // namespace Dorvale
