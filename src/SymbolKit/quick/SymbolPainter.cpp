/*
 * Draws named symbols as vector shapes in one colour. A single table maps each name to a function
 * that draws on a Canvas, and the name list, the lookup and the painting all read that table, so a
 * new symbol needs just one new entry. paint maps the symbol grid onto the caller's box, hands the
 * entry a fresh Canvas and afterwards puts the painter's state back. Within an entry the order of
 * calls matters: later shapes lie over earlier ones, and a punch clears only what was drawn before
 * it.
 */
#include "SymbolPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

using namespace Dorvale;

namespace {

// Every symbol is drawn on a 24 × 24 grid with 2-unit strokes; the painter scales it.
class Canvas final {
public:
    Canvas(QPainter& painter, const QColor& color) : m_painter(painter), m_color(color) {}

    void stroke(const QPainterPath& path, double width = 2.0)
    {
        // Half the width falls on each side of the path and the round caps reach past its ends, so
        // a path at 2.5 with the default width has its outer edge at 1.5.
        QPen pen(m_color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        m_painter.strokePath(path, pen);
    }
    void fill(const QPainterPath& path) { m_painter.fillPath(path, m_color); }
    /// Clears the shape out of what is drawn already: a filled symbol's inner mark.
    void punch(const QPainterPath& path, double strokeWidth = 0.0)
    {
        m_painter.save();
        // DestinationOut removes what is already there according to the source's alpha. Black is
        // used only because it is opaque: its colour never shows, and the hole is complete even
        // when the symbol's colour is translucent. The save and restore keep this mode from
        // reaching later strokes.
        m_painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // Without a width the shape's area is cleared; with one, only a line along the path is,
        // which is what an open path such as a checkmark needs.
        if (strokeWidth > 0) {
            m_painter.strokePath(path, QPen(Qt::black, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        } else {
            m_painter.fillPath(path, Qt::black);
        }
        m_painter.restore();
    }
    void line(double x1, double y1, double x2, double y2, double width = 2.0)
    {
        QPainterPath path({x1, y1});
        path.lineTo(x2, y2);
        stroke(path, width);
    }
    void dot(double x, double y, double radius = 1.3) { fill(circle(x, y, radius)); }

    static QPainterPath circle(double x, double y, double radius)
    {
        QPainterPath path;
        path.addEllipse(QPointF(x, y), radius, radius);
        return path;
    }
    static QPainterPath rounded(double x, double y, double width, double height, double radius = 2.0)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
        return path;
    }
    static QPainterPath polyline(std::initializer_list<QPointF> points, bool closed = false)
    {
        QPainterPath path;
        bool first = true;
        for (const QPointF& point : points) {
            if (first) {
                path.moveTo(point);
                first = false;
            } else {
                path.lineTo(point);
            }
        }
        if (closed) {
            path.closeSubpath();
        }
        return path;
    }
    static QPainterPath glyph(const QString& text, double centerX, double baselineY, double size)
    {
        QFont font;
        font.setPixelSize(static_cast<int>(size));
        font.setBold(true);
        QPainterPath path;
        path.addText(0, 0, font, text);
        // The text is laid out with its baseline at 0, so moving it down by baselineY sets the
        // baseline directly, while the measured bounds centre it sideways whatever font is in use.
        const QRectF bounds = path.boundingRect();
        return path.translated(centerX - bounds.center().x(), baselineY);
    }

private:
    QPainter& m_painter;
    QColor m_color;
};

using Drawing = std::function<void(Canvas&)>;

QPainterPath checkmarkPath(double scale = 1.0, QPointF offset = {})
{
    QPainterPath path = Canvas::polyline({{5, 12.5}, {10, 17.5}, {19, 7}});
    // QTransform applies the call written last first: a point is moved so that the grid centre is
    // the origin, scaled, then moved back plus the offset. At scale 0.62 the tip (19, 7) becomes
    // (7, -5), then (4.34, -3.1), then (16.34, 8.9).
    QTransform transform;
    transform.translate(12 + offset.x(), 12 + offset.y());
    transform.scale(scale, scale);
    transform.translate(-12, -12);
    return transform.map(path);
}

QPainterPath trianglePath()
{
    return Canvas::polyline({{12, 3}, {22, 20.5}, {2, 20.5}}, true);
}

QPainterPath octagonPath()
{
    return Canvas::polyline({{8.3, 2.5}, {15.7, 2.5}, {21.5, 8.3}, {21.5, 15.7}, {15.7, 21.5}, {8.3, 21.5}, {2.5, 15.7},
                             {2.5, 8.3}},
                            true);
}

QPainterPath shieldPath()
{
    QPainterPath path({12, 2.5});
    path.lineTo(20, 5.5);
    path.lineTo(20, 11);
    // The two curves mirror each other about x = 12 and meet at the bottom point (12, 21.5); a
    // change to one side needs the same change on the other.
    path.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
    path.cubicTo(7.5, 19.5, 4, 16, 4, 11);
    path.lineTo(4, 5.5);
    path.closeSubpath();
    return path;
}

QPainterPath folderPath()
{
    return Canvas::polyline({{2.5, 6}, {2.5, 19}, {21.5, 19}, {21.5, 8}, {11, 8}, {9, 5.5}, {3, 5.5}}, true);
}

/// A circular arrow: an arc from `start` degrees sweeping `sweep` degrees (counter-clockwise
/// positive, as Qt counts), with a head at its end.
void circularArrow(Canvas& canvas, double cx, double cy, double radius, double start, double sweep)
{
    const QRectF box(cx - radius, cy - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    // The path must first be moved to the arc's start, or arcTo would join it to the origin with a
    // straight line.
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, sweep);
    canvas.stroke(arc);
    const QPointF end = arc.currentPosition();
    const double angle = arc.angleAtPercent(1.0);  // tangent direction, degrees counter-clockwise
    QPainterPath head;
    // The head is built with its tip at the origin, pointing right, so that turning and moving it
    // leaves the tip exactly on the arc's end.
    head.moveTo(0, 0);
    head.lineTo(-4.2, -2.6);
    head.lineTo(-4.2, 2.6);
    head.closeSubpath();
    QTransform transform;
    transform.translate(end.x(), end.y());
    // The angle is counted counter-clockwise, but rotate turns clockwise for positive values with
    // y pointing down, hence the minus sign.
    transform.rotate(-angle);
    canvas.fill(transform.map(head));
}

void personInCircle(Canvas& canvas, double cx, double cy, double radius)
{
    canvas.stroke(Canvas::circle(cx, cy, radius));
    // The proportions are set for a radius of 10 and scale with it: at radius 9 a unit is 0.9 and
    // the head's radius is 3.06. The stroke width does not scale.
    const double unit = radius / 10.0;
    canvas.fill(Canvas::circle(cx, cy - 2.6 * unit, 3.4 * unit));
    QPainterPath shoulders({cx - 6.4 * unit, cy + 7.4 * unit});
    shoulders.cubicTo(cx - 5 * unit, cy + 2.6 * unit, cx + 5 * unit, cy + 2.6 * unit, cx + 6.4 * unit, cy + 7.4 * unit);
    canvas.stroke(shoulders);
}

void badge(Canvas& canvas, const QString& mark)
{
    // The order makes the badge readable: the wider hole of 6.5 leaves a clear ring of 1 unit
    // around the disc of 5.5, and the mark is then cut out of the finished disc. Call this after
    // the symbol beneath is drawn.
    canvas.punch(Canvas::circle(18, 18, 6.5));
    canvas.fill(Canvas::circle(18, 18, 5.5));
    canvas.punch(Canvas::glyph(mark, 18, 21.2, 9));
}

const std::map<QString, Drawing>& drawings()
{
    // Built once, at the first call, and kept until the program ends. The drawings capture nothing
    // and get their canvas at each call, so one table serves every painter and colour; the map's
    // key order also gives names() its sorting.
    static const std::map<QString, Drawing> table = {
        {"arrow.clockwise", [](Canvas& c) { circularArrow(c, 12, 12.5, 8, 120, -290); }},
        {"arrow.triangle.2.circlepath",
         [](Canvas& c) {
             // Negative sweeps run clockwise. The first arc goes from 160 to 30 degrees and the
             // second from -20 to -150, which leaves two equal gaps of 50 degrees.
             circularArrow(c, 12, 12, 8, 160, -130);
             circularArrow(c, 12, 12, 8, -20, -130);
         }},
        {"checkmark", [](Canvas& c) { c.stroke(checkmarkPath(), 2.4); }},
        {"checkmark.circle.fill",
         [](Canvas& c) {
             c.fill(Canvas::circle(12, 12, 10));
             c.punch(checkmarkPath(0.62), 2.4);
         }},
        {"checkmark.shield",
         [](Canvas& c) {
             c.stroke(shieldPath());
             c.stroke(checkmarkPath(0.55, {0, 0.5}));
         }},
        {"chevron.up.chevron.down",
         [](Canvas& c) {
             c.stroke(Canvas::polyline({{7.5, 9.5}, {12, 5}, {16.5, 9.5}}));
             c.stroke(Canvas::polyline({{7.5, 14.5}, {12, 19}, {16.5, 14.5}}));
         }},
        {"circle", [](Canvas& c) { c.stroke(Canvas::circle(12, 12, 9.5)); }},
        {"clock.arrow.circlepath",
         [](Canvas& c) {
             circularArrow(c, 12, 12, 9, 200, -320);
             c.stroke(Canvas::polyline({{12, 7.5}, {12, 12}, {15, 14}}));
         }},
        {"doc.on.doc",
         [](Canvas& c) {
             c.stroke(Canvas::rounded(8.5, 2.5, 11, 14));
             const QPainterPath front = Canvas::rounded(4.5, 7.5, 11, 14);
             // Clearing the front sheet's area first hides the part of the back sheet's outline
             // that lies behind it.
             c.punch(front);
             c.stroke(front);
         }},
        {"exclamationmark.triangle",
         [](Canvas& c) {
             c.stroke(trianglePath());
             c.line(12, 9.5, 12, 14);
             c.dot(12, 17.3);
         }},
        {"exclamationmark.triangle.fill",
         [](Canvas& c) {
             c.fill(trianglePath());
             // Stroking the filled shape rounds its corners and brings its outer edge to that of
             // the outline version, so both variants have the same size.
             c.stroke(trianglePath());
             c.punch(Canvas::polyline({{12, 9.5}, {12, 14}}), 2.2);
             c.punch(Canvas::circle(12, 17.3, 1.4));
         }},
        {"folder.badge.questionmark",
         [](Canvas& c) {
             c.stroke(folderPath());
             badge(c, QStringLiteral("?"));
         }},
        {"list.bullet",
         [](Canvas& c) {
             for (const double y : {6.0, 12.0, 18.0}) {
                 c.dot(4.5, y, 1.6);
                 c.line(9, y, 20.5, y);
             }
         }},
        {"lock.shield",
         [](Canvas& c) {
             c.stroke(shieldPath());
             c.fill(Canvas::rounded(8.8, 11, 6.4, 5.2, 1));
             QPainterPath shackle({10.2, 11});
             shackle.lineTo(10.2, 9.4);
             // The arc runs from the left side (10.2, 9.4) over the top to the right side (13.8,
             // 9.4), so it joins both straight legs.
             shackle.arcTo(QRectF(10.2, 7.6, 3.6, 3.6), 180, -180);
             shackle.lineTo(13.8, 11);
             c.stroke(shackle, 1.5);
         }},
        {"magnifyingglass",
         [](Canvas& c) {
             c.stroke(Canvas::circle(10, 10, 6.5));
             // The lens's path reaches about 14.6 on the diagonal (10 + 6.5 × 0.707), so a handle
             // starting at 14.8 touches its rim without entering the glass.
             c.line(14.8, 14.8, 20.5, 20.5, 2.4);
         }},
        {"minus.circle",
         [](Canvas& c) {
             c.stroke(Canvas::circle(12, 12, 9.5));
             c.line(7.5, 12, 16.5, 12);
         }},
        {"person.crop.circle", [](Canvas& c) { personInCircle(c, 12, 12, 10); }},
        {"person.crop.circle.badge.exclamationmark",
         [](Canvas& c) {
             personInCircle(c, 11, 11, 9);
             badge(c, QStringLiteral("!"));
         }},
        {"person.crop.circle.badge.questionmark",
         [](Canvas& c) {
             personInCircle(c, 11, 11, 9);
             badge(c, QStringLiteral("?"));
         }},
        {"photo",
         [](Canvas& c) {
             c.stroke(Canvas::rounded(2.5, 4.5, 19, 15));
             c.fill(Canvas::circle(8, 9.5, 1.8));
             c.stroke(Canvas::polyline({{3, 17.5}, {9, 12}, {13, 15.5}, {16, 13}, {21, 17.5}}));
         }},
        {"plus.circle",
         [](Canvas& c) {
             c.stroke(Canvas::circle(12, 12, 9.5));
             c.line(7.5, 12, 16.5, 12);
             c.line(12, 7.5, 12, 16.5);
         }},
        {"puzzlepiece.extension",
         [](Canvas& c) {
             QPainterPath piece = Canvas::rounded(3.5, 7.5, 13, 13, 1.5);
             // Uniting the shapes before stroking leaves one outer contour; stroked separately,
             // the body's edges would run across the two round tabs.
             piece = piece.united(Canvas::circle(10, 6, 2.8));
             piece = piece.united(Canvas::circle(18, 14, 2.8));
             c.stroke(piece.simplified());
         }},
        {"shippingbox",
         [](Canvas& c) {
             c.stroke(Canvas::polyline({{3, 7}, {12, 3}, {21, 7}, {21, 17}, {12, 21}, {3, 17}}, true));
             c.stroke(Canvas::polyline({{3, 7}, {12, 11}, {21, 7}}));
             c.line(12, 11, 12, 21);
         }},
        {"square.grid.2x2",
         [](Canvas& c) {
             // Cells of 7.5 starting at 3 and 13.5 lie 3 units apart; the strokes take 1 unit from
             // each side, so a gap of 1 stays visible.
             for (const double x : {3.0, 13.5}) {
                 for (const double y : {3.0, 13.5}) {
                     c.stroke(Canvas::rounded(x, y, 7.5, 7.5, 1.8));
                 }
             }
         }},
        {"square.stack.3d.up.fill",
         [](Canvas& c) {
             const QPainterPath top = Canvas::polyline({{12, 2.5}, {21.5, 7.5}, {12, 12.5}, {2.5, 7.5}}, true);
             c.fill(top);
             c.stroke(top, 1.5);
             // The lower layers show only their front edges, each 4.5 units below the one above:
             // the lowest corners lie at 12.5, 17 and 21.5.
             c.stroke(Canvas::polyline({{2.5, 12}, {12, 17}, {21.5, 12}}));
             c.stroke(Canvas::polyline({{2.5, 16.5}, {12, 21.5}, {21.5, 16.5}}));
         }},
        {"tray",
         [](Canvas& c) {
             c.stroke(Canvas::polyline({{2.5, 13}, {2.5, 19.5}, {21.5, 19.5}, {21.5, 13}, {18, 4.5}, {6, 4.5}}, true));
             c.stroke(Canvas::polyline({{2.5, 13}, {8, 13}, {9.5, 15.5}, {14.5, 15.5}, {16, 13}, {21.5, 13}}));
         }},
        {"xmark.octagon",
         [](Canvas& c) {
             c.stroke(octagonPath());
             c.line(8.5, 8.5, 15.5, 15.5);
             c.line(15.5, 8.5, 8.5, 15.5);
         }},
        {"xmark.octagon.fill",
         [](Canvas& c) {
             c.fill(octagonPath());
             c.stroke(octagonPath());
             c.punch(Canvas::polyline({{8.5, 8.5}, {15.5, 15.5}}), 2.2);
             c.punch(Canvas::polyline({{15.5, 8.5}, {8.5, 15.5}}), 2.2);
         }},
    };
    return table;
}

}  // namespace

QStringList Symbols::names()
{
    QStringList all;
    for (const auto& [name, drawing] : drawings()) {
        all.push_back(name);
    }
    return all;
}

bool Symbols::has(const QString& name)
{
    // The match is exact and case-sensitive, the same one paint uses, so false here means that
    // paint would draw the placeholder.
    return drawings().contains(name);
}

void Symbols::paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color)
{
    const double side = std::min(box.width(), box.height());
    // An empty box draws nothing; a scale of zero would give a transform that cannot be inverted.
    if (side <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scaling, so it is counted in the box's own units. A box of 48 × 24
    // at the origin gives a side of 24, a shift of 12 to the right and a scale of 1.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    Canvas canvas(painter, color);
    const auto found = drawings().find(name);
    if (found != drawings().end()) {
        found->second(canvas);
    } else {
        QPen pen(color, 1.5, Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(QRectF(4, 4, 16, 16));
    }
    // Pairs with the save above on both branches, so the caller gets back its transform, pen and
    // render hints.
    painter.restore();
}
