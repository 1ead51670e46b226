#include "ReachAudit.h"

#include "LayoutItems.h"
#include "QmlHarness.h"

#include <QColor>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <vector>

using namespace DorvaleTest;
using namespace DorvaleTest::LayoutItems;

namespace {

// More wheel turns than any view here needs from its start to its end.
constexpr int wheelLimit = 400;

/// The children as drawn, topmost first: by z, and later ones over earlier ones.
QList<QQuickItem*> topmostFirst(const QQuickItem& item)
{
    QList<QQuickItem*> children = item.childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem* a, const QQuickItem* b) {
        return a->z() < b->z();
    });
    std::reverse(children.begin(), children.end());
    return children;
}

/// A tool tip's item: it comes and goes with the pointer's rest, and a person aims at
/// what lies under it.
bool isToolTip(const QQuickItem& item)
{
    for (const QObject* at = item.parent(); at != nullptr; at = at->parent()) {
        if (inherits(*at, "QQuickToolTip")) {
            return true;
        }
    }
    return false;
}

/// A popup's item shown in the overlay, tool tips aside.
bool isLayer(const QQuickItem& item)
{
    return inherits(item, "QQuickPopupItem") && item.isVisible() && !isToolTip(item);
}

QQuickItem* overlayOf(QQuickWindow& window)
{
    for (QQuickItem* child : window.contentItem()->childItems()) {
        if (inherits(*child, "QQuickOverlay")) {
            return child;
        }
    }
    return nullptr;
}

/// The topmost popup shown, else the window's own content (its overlay set aside).
QQuickItem& topLayer(QQuickWindow& window)
{
    if (QQuickItem* overlay = overlayOf(window)) {
        for (QQuickItem* popup : topmostFirst(*overlay)) {
            if (isLayer(*popup)) {
                return *popup;
            }
        }
    }
    return *window.contentItem();
}

bool isShown(const QQuickItem& item)
{
    return item.isVisible() && item.opacity() >= 0.01;
}

/// Scroll areas and enabled controls of the layer, outside its overlay.
void collect(QQuickItem& item, std::vector<QQuickItem*>& areas, std::vector<QQuickItem*>& controls)
{
    if (!isShown(item) || inherits(item, "QQuickOverlay")) {
        return;
    }
    if (isFlickable(item) && item.width() >= 1 && item.height() >= 1) {
        areas.push_back(&item);
    }
    if (isControl(item) && item.isEnabled() && item.width() >= 1 && item.height() >= 1) {
        controls.push_back(&item);
    }
    for (QQuickItem* child : item.childItems()) {
        collect(*child, areas, controls);
    }
}

/// A control by what names it, not where it lies: a virtualised view shows one product
/// after another in the same item.
QString identity(const QQuickItem& item)
{
    QString name = item.objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(item.metaObject()->className()) + QLatin1Char(' ') + item.property("text").toString();
    }
    for (const QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
        if (!at->objectName().isEmpty() && at->objectName() != name) {
            return name + QStringLiteral(" in ") + at->objectName();
        }
    }
    return name;
}

/// Draws something of its own: an invisible rectangle or an empty text does not.
bool drawsAt(const QQuickItem& item, QPointF scenePoint)
{
    if (!(item.flags() & QQuickItem::ItemHasContents) || !item.contains(item.mapFromScene(scenePoint))) {
        return false;
    }
    if (inherits(item, "QQuickRectangle")) {
        const QObject* border = item.property("border").value<QObject*>();
        const bool edge = border != nullptr && border->property("width").toDouble() > 0 &&
                          border->property("color").value<QColor>().alpha() > 0;
        return item.property("color").value<QColor>().alpha() > 0 || edge;
    }
    if (inherits(item, "QQuickText")) {
        return !item.property("text").toString().isEmpty();
    }
    return true;
}

/// The first item drawn over `area` at the point, searching from the top down until the
/// area itself is met (`met`); what follows it is drawn beneath.
const QQuickItem* drawnOver(const QQuickItem& item, const QQuickItem& area, QPointF scenePoint, bool& met)
{
    if (&item == &area) {
        met = true;
        return nullptr;
    }
    if (!isShown(item) || inherits(item, "QQuickOverlay") ||
        (item.clip() && !item.contains(item.mapFromScene(scenePoint)))) {
        return nullptr;
    }
    for (const QQuickItem* child : topmostFirst(item)) {
        if (const QQuickItem* over = drawnOver(*child, area, scenePoint, met)) {
            return over;
        }
        if (met) {
            return nullptr;
        }
    }
    return drawsAt(item, scenePoint) ? &item : nullptr;
}

/// The part of the area a person sees: its frame cut by its clipping parents.
QRectF shownPart(const QQuickItem& area)
{
    QRectF rect = sceneRect(area);
    for (const QQuickItem* at = area.parentItem(); at != nullptr && !rect.isEmpty(); at = at->parentItem()) {
        if (at->clip()) {
            rect &= sceneRect(*at);
        }
    }
    return rect;
}

QStringList scrollAreaFaults(QQuickWindow& window, QQuickItem& layer, const std::vector<QQuickItem*>& areas)
{
    const QRectF frame(0, 0, window.width(), window.height());
    QStringList faults;
    for (const QQuickItem* area : areas) {
        const QRectF shown = shownPart(*area);
        if (shown.isEmpty()) {
            continue;
        }
        if (!within(shown, frame)) {
            faults << describe(*area) + QStringLiteral(": its shown part runs outside the window");
        }
        // A grid of points inside what is shown; the first thing drawn over it is the fault.
        const QRectF inside = (shown & frame).adjusted(2, 2, -2, -2);
        bool reported = false;
        for (int row = 0; row <= 4 && !reported; ++row) {
            for (int column = 0; column <= 4 && !reported; ++column) {
                const QPointF point(inside.left() + inside.width() * column / 4, inside.top() + inside.height() * row / 4);
                bool met = false;
                if (const QQuickItem* over = drawnOver(layer, *area, point, met)) {
                    faults << describe(*area) + QStringLiteral(" lies under ") + describe(*over);
                    reported = true;
                }
            }
        }
    }
    return faults;
}

/// Whether the item takes a left press itself: a mouse area, a control, or a tap handler.
bool takesPress(const QQuickItem& item)
{
    if (item.acceptedMouseButtons() & Qt::LeftButton) {
        return true;
    }
    for (const QObject* child : item.children()) {
        if (inherits(*child, "QQuickTapHandler") && child->property("enabled").toBool() &&
            (child->property("acceptedButtons").toInt() & Qt::LeftButton)) {
            return true;
        }
    }
    return false;
}

QQuickItem* takingClick(QQuickItem& item, QPointF scenePoint)
{
    // Hidden and disabled items, and what their clipping parents cut away, get no press.
    if (!item.isVisible() || !item.isEnabled() || (inherits(item, "QQuickPopupItem") && isToolTip(item))) {
        return nullptr;
    }
    const QPointF local = item.mapFromScene(scenePoint);
    if (item.clip() && !item.contains(local)) {
        return nullptr;
    }
    for (QQuickItem* child : topmostFirst(item)) {
        if (QQuickItem* taker = takingClick(*child, scenePoint)) {
            return taker;
        }
    }
    return item.contains(local) && takesPress(item) ? &item : nullptr;
}

/// Turns the wheel once over the area and lets every scroll area come to rest; answers
/// whether any of them moved (the wheel goes to an inner area first, then outwards).
bool wheelOnce(QQuickWindow& window, QQuickItem& area, const std::vector<QPointer<QQuickItem>>& areas, bool down)
{
    const auto positions = [&] {
        std::vector<double> at;
        for (const QPointer<QQuickItem>& each : areas) {
            at.push_back(each ? each->property("contentY").toDouble() : 0.0);
        }
        return at;
    };
    const std::vector<double> before = positions();
    turnWheel(window, shownPart(area).center(), down);
    QmlHarness::waitFor(
        [&] {
            return std::none_of(areas.begin(), areas.end(), [](const QPointer<QQuickItem>& each) {
                return each && each->property("moving").toBool();
            });
        },
        10000);
    QmlHarness::settle();
    const std::vector<double> after = positions();
    for (std::size_t index = 0; index < before.size(); ++index) {
        if (std::abs(after[index] - before[index]) > 0.5) {
            return true;
        }
    }
    return false;
}

/// At its end or start, within a pixel: a list of rows of several heights only
/// estimates its content's height, and its own flags may lag a pixel behind.
bool atEnd(const QQuickItem& area)
{
    const double last = area.property("originY").toDouble() + area.property("contentHeight").toDouble() - area.height();
    return area.property("atYEnd").toBool() || area.property("contentY").toDouble() >= last - 1;
}

bool atStart(const QQuickItem& area)
{
    return area.property("atYBeginning").toBool() ||
           area.property("contentY").toDouble() <= area.property("originY").toDouble() + 1;
}

/// What a person can click of the layer as it lies now, judged control by control.
class ClickJudge final {
public:
    ClickJudge(QQuickWindow& window, QQuickItem& layer)
        : m_window(window)
        , m_layer(layer)
    {
    }

    void judgeNow()
    {
        std::vector<QQuickItem*> areas;
        std::vector<QQuickItem*> controls;
        collect(m_layer, areas, controls);
        const QRectF frame(0, 0, m_window.width(), m_window.height());
        for (const QQuickItem* control : controls) {
            const QString name = identity(*control);
            m_seen.insert(name);
            const QRectF rect = sceneRect(*control);
            if (!within(rect, drawnRect(*control, frame))) {
                continue;
            }
            m_inView.insert(name);
            const QQuickItem* taker = itemTakingClick(m_window, rect.center());
            const bool lands = taker == control || (taker != nullptr && isAncestor(*control, *taker));
            if (!lands && !m_misses.contains(name)) {
                m_misses[name] = describe(*control) + QStringLiteral(": a click at its centre goes to ") +
                                 (taker != nullptr ? describe(*taker) : QStringLiteral("nothing"));
            }
        }
    }

    [[nodiscard]] QStringList faults() const
    {
        QStringList faults;
        for (const auto& [name, fault] : m_misses) {
            faults << fault;
        }
        for (const QString& name : m_seen) {
            if (!m_inView.contains(name)) {
                faults << name + QStringLiteral(": never wholly in view, whatever the wheel does");
            }
        }
        return faults;
    }

private:
    QQuickWindow& m_window;
    QQuickItem& m_layer;
    std::set<QString> m_seen;
    std::set<QString> m_inView;
    std::map<QString, QString> m_misses;
};

}  // namespace

void DorvaleTest::turnWheel(QQuickWindow& window, QPointF scenePoint, bool down)
{
    QWheelEvent event(scenePoint, window.mapToGlobal(scenePoint), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // A mouse stamps each turn with the time. Without one a scroll area falls back on a
    // clock that only a press starts, sees no time pass between two turns and ignores the
    // second: a view that nobody had clicked would seem stuck after one notch. The time
    // since boot stays ahead of the small stamps of the test's own clicks.
    static quint64 last = 0;
    const auto sinceBoot = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    last = std::max(last + 1, static_cast<quint64>(sinceBoot.count()));
    event.setTimestamp(last);
    QGuiApplication::sendEvent(&window, &event);
}

QQuickItem* DorvaleTest::itemTakingClick(QQuickWindow& window, QPointF scenePoint)
{
    return takingClick(*window.contentItem(), scenePoint);
}

QStringList DorvaleTest::reachFaults(QQuickWindow& window)
{
    QQuickItem& layer = topLayer(window);
    std::vector<QQuickItem*> found;
    std::vector<QQuickItem*> controls;
    collect(layer, found, controls);
    QStringList faults = scrollAreaFaults(window, layer, found);

    ClickJudge judge(window, layer);
    judge.judgeNow();
    // Outer areas first: an inner one may only come into view as its outer one moves.
    std::vector<QPointer<QQuickItem>> areas(found.begin(), found.end());
    for (const QPointer<QQuickItem>& area : areas) {
        const bool scrolls = area && area->property("interactive").toBool() &&
                             area->property("contentHeight").toDouble() > area->height() + tolerance;
        if (!scrolls || shownPart(*area).isEmpty()) {
            continue;
        }
        for (int turn = 0; turn < wheelLimit && area && !atStart(*area); ++turn) {
            if (!wheelOnce(window, *area, areas, false)) {
                break;
            }
        }
        judge.judgeNow();
        for (int turn = 0; turn < wheelLimit && area && !atEnd(*area); ++turn) {
            // A list of rows of several heights only estimates where it ends; what the
            // wheel cannot bring into view is found below, control by control.
            if (!wheelOnce(window, *area, areas, true)) {
                break;
            }
            judge.judgeNow();
        }
        for (int turn = 0; turn < wheelLimit && area && !atStart(*area); ++turn) {
            if (!wheelOnce(window, *area, areas, false)) {
                break;
            }
        }
        // Back at the start once more, where a view that was still laying itself out
        // when the walk began (its list arriving on a busy machine) now stands at rest.
        judge.judgeNow();
    }
    return faults + judge.faults();
}
