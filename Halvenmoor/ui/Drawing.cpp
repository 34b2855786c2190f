/*
 * Gives the widgets their shared shapes, borders, dividers and disabled opacity, and ties their
 * refreshing to the appearance and the language. The path functions only build shapes; the drawing
 * functions put them on the caller's painter.
 */
#include "Halvenmoor/ui/Drawing.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    // A radius of 30 on a rect of 40 by 20 is cut to 10, and a negative one to 0. The rect's sides
    // must not be negative, as clamp needs its upper bound at 0 or above.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner starts a little before the circle would (1.28 r) and pulls
    // its control points towards the corner, which gives the smooth,
    // curvature-continuous look of a squircle corner.
    const qreal reach = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    // For radius 10 on a large rect, reach is 12.8 and pull 8.192, so each control point lies
    // 4.608 from the corner.
    const qreal pull = reach * 0.64;
    const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    // Clockwise from the top edge: a straight side, then the corner at its end, four times.
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - reach + pull, t, rt, t + reach - pull, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - reach + pull, rt - reach + pull, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + reach - pull, b, l, b - reach + pull, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + reach - pull, l + reach - pull, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

void fillWithBorder(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                    const QColor& border, qreal borderWidth) {
    // The caller's pen, brush and hints come back at the restore below.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuousRoundedRect(rect, radius));
    if (border.alpha() > 0 && borderWidth > 0) {
        const qreal half = borderWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, borderWidth));
        // The radius shrinks with the rect so that the stroke's outer edge follows the fill: a
        // border of 1 on radius 10 runs 0.5 inside with radius 9.5.
        painter.drawPath(
            continuousRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    }
    painter.restore();
}

void drawRowDivider(QPainter& painter, const QWidget& row) {
    const qreal width = row.width();
    // In a row 300 wide the line covers 14 to 300, or 0 to 286 when the row runs right to left.
    const QRectF line = row.isRightToLeft() ? QRectF(0, 0, width - 14, 1) : QRectF(14, 0, width - 14, 1);
    painter.fillRect(line, color(PaletteColor::contrast, 0.06));
}

qreal controlOpacity(const QWidget& control) {
    return control.isEnabled() ? 1.0 : 0.5;
}

void followLookAndLanguage(QWidget* widget, const std::function<void()>& refresh) {
    // Runs before this function returns, so a constructor must first set up whatever its refresh
    // uses.
    refresh();
    // With the widget as context, Qt drops the connection when the widget is destroyed, so a
    // captured `this` isn't called afterwards. The lambda holds its own copy of refresh, since the
    // parameter is only a reference.
    QObject::connect(&AppAppearance::shared(), &AppAppearance::currentChanged, widget,
                     [refresh] { refresh(); });
    QObject::connect(&AppLanguage::shared(), &AppLanguage::currentChanged, widget, [refresh] { refresh(); });
}

} // namespace halvenmoor
