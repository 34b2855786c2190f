#pragma once

#include <functional>

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "Halvenmoor/look/Palette.h"

class QPainter;
class QWidget;

namespace halvenmoor {

// A rounded rectangle with smooth (continuous) corners: each corner eases
// into its straight sides instead of meeting them at a circle's tangent.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
// A capsule: the rounded rectangle whose radius is half its shorter side.
QPainterPath capsule(const QRectF& rect);

// Fills a shape and draws its border inside its edge (the stroke inset by
// half its width). A transparent border colour draws no border.
void fillWithBorder(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                    const QColor& border, qreal borderWidth = 1);

// The line between two rows: 1 point of `contrast` at 0.06, from 14 points
// inside the row's leading edge to its trailing edge, over its top.
void drawRowDivider(QPainter& painter, const QWidget& row);

// The opacity a shared control is drawn at: whole while enabled, half while
// disabled, so that a control that won't react never looks as if it would.
qreal controlOpacity(const QWidget& control);

// Runs `refresh` now and again whenever the appearance or the language
// changes, for as long as `widget` lives.
void followLookAndLanguage(QWidget* widget, const std::function<void()>& refresh);

} // namespace halvenmoor
