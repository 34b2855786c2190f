#include "Halvenmoor/places/PlaceMapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/HoverText.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

namespace {

constexpr double metresPerDegree = 111320;
constexpr qreal zoomSide = 24;
// The colour maps use for where the machine is: it must not read as a pin
// or a place, which take the palette's accent and grey.
const QColor userLocationBlue(0, 122, 255);

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// Metres per degree of longitude at a latitude, never quite 0 at the poles.
double metresPerLongitude(double latitude) {
    return std::max(metresPerDegree * std::cos(radians(latitude)), 1.0);
}

QString coordinateText(PlaceMapView::Coordinate at) {
    return QStringLiteral("%1, %2").arg(at.latitude, 0, 'f', 5).arg(at.longitude, 0, 'f', 5);
}

} // namespace

PlaceMapView::PlaceMapView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setMinimumSize(200, 160);
    followLookAndLanguage(this, [this] { update(); });
}

void PlaceMapView::showRegion(Coordinate centre, double span) {
    centre_ = centre;
    span_ = span;
    const double side = std::max<double>(std::min(width(), height()), 1);
    setScale(span / side);
}

void PlaceMapView::centreOn(Coordinate centre) {
    centre_ = centre;
    update();
}

void PlaceMapView::zoomBy(double factor) {
    span_.reset();
    setScale(metresPerPoint_ / factor);
}

void PlaceMapView::setScale(double metresPerPoint) {
    metresPerPoint_ = std::clamp(metresPerPoint, minMetresPerPoint, maxMetresPerPoint);
    update();
}

void PlaceMapView::tellMoved() {
    if (onMoved) {
        onMoved();
    }
}

void PlaceMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A region asked for before the layout gave the map its size.
    if (span_) {
        setScale(*span_ / std::max<double>(std::min(width(), height()), 1));
    }
}

void PlaceMapView::setUserLocation(std::optional<Coordinate> at, double accuracy) {
    userLocation_ = at;
    userAccuracy_ = accuracy;
    update();
}

void PlaceMapView::setShowsLocateButton(bool shows) {
    showsLocateButton_ = shows;
    update();
}

QRectF PlaceMapView::locateButton() const {
    const QRectF below = zoomButton(false);
    return QRectF(below.x(), below.bottom() + 8, zoomSide, zoomSide);
}

bool PlaceMapView::event(QEvent* event) {
    if (answerHover(*this, event, [this](const QPoint& at) -> std::optional<QString> {
            if (showsLocateButton_ && locateButton().contains(at)) {
                return localized(QStringLiteral("Show my location"));
            }
            return std::nullopt;
        })) {
        return true;
    }
    return QWidget::event(event);
}

void PlaceMapView::setCircles(std::vector<Circle> circles) {
    circles_ = std::move(circles);
    update();
}

void PlaceMapView::setPin(std::optional<Coordinate> pin, const QString& title) {
    pin_ = pin;
    pinTitle_ = title;
    update();
}

QPointF PlaceMapView::pointOf(Coordinate at) const {
    const double x =
        (at.longitude - centre_.longitude) * metresPerLongitude(centre_.latitude) / metresPerPoint_;
    const double y = -(at.latitude - centre_.latitude) * metresPerDegree / metresPerPoint_;
    return QPointF(width() / 2.0 + x, height() / 2.0 + y);
}

std::optional<PlaceMapView::Coordinate> PlaceMapView::coordinateAt(QPointF point) const {
    const double latitude =
        centre_.latitude - (point.y() - height() / 2.0) * metresPerPoint_ / metresPerDegree;
    double longitude = centre_.longitude +
                       (point.x() - width() / 2.0) * metresPerPoint_ / metresPerLongitude(centre_.latitude);
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || latitude < -90 || latitude > 90) {
        return std::nullopt;
    }
    longitude = std::remainder(longitude, 360.0);
    return Coordinate{latitude, longitude};
}

QRectF PlaceMapView::zoomButton(bool in) const {
    const qreal x = width() - zoomSide - 8;
    return QRectF(x, in ? 8 : 8 + zoomSide + 4, zoomSide, zoomSide);
}

void PlaceMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), color(PaletteColor::surface));

    // A graticule at a step that leaves some 60 points between lines.
    const double wanted = 60 * metresPerPoint_ / metresPerDegree;
    double step = 1e-5;
    for (const double each : {1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2,
                              5e-2, 0.1,  0.2,  0.5,  1.0,  2.0,  5.0,  10.0, 15.0, 30.0}) {
        step = each;
        if (each >= wanted) {
            break;
        }
    }
    painter.setPen(QPen(color(PaletteColor::contrast, 0.07), 1));
    const auto topLeft = coordinateAt(QPointF(0, 0)).value_or(Coordinate{90, centre_.longitude - 180});
    const auto bottomRight =
        coordinateAt(QPointF(width(), height())).value_or(Coordinate{-90, centre_.longitude + 180});
    for (double lat = std::floor(bottomRight.latitude / step) * step; lat <= topLeft.latitude; lat += step) {
        const qreal y = pointOf({lat, centre_.longitude}).y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    const double west =
        centre_.longitude - (width() / 2.0) * metresPerPoint_ / metresPerLongitude(centre_.latitude);
    const double east =
        centre_.longitude + (width() / 2.0) * metresPerPoint_ / metresPerLongitude(centre_.latitude);
    for (double lon = std::floor(west / step) * step; lon <= east; lon += step) {
        const qreal x = pointOf({centre_.latitude, lon}).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }

    for (const Circle& circle : circles_) {
        const QPointF centre = pointOf(circle.centre);
        const qreal radius = circle.radius / metresPerPoint_;
        if (circle.accent) {
            painter.setPen(QPen(color(PaletteColor::accent), 2));
            painter.setBrush(color(PaletteColor::accent, 0.22));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(PaletteColor::inkMuted, 0.25));
        }
        painter.drawEllipse(centre, radius, radius);
    }

    if (userLocation_) {
        const QPointF at = pointOf(*userLocation_);
        const qreal uncertainty = userAccuracy_ / metresPerPoint_;
        if (uncertainty > 8) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(
                QColor(userLocationBlue.red(), userLocationBlue.green(), userLocationBlue.blue(), 38));
            painter.drawEllipse(at, uncertainty, uncertainty);
        }
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(userLocationBlue);
        painter.drawEllipse(at, 6, 6);
    }

    if (pin_) {
        const QPointF at = pointOf(*pin_);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(color(PaletteColor::accent));
        painter.drawEllipse(at, 7, 7);
        painter.setFont(fonts::caption());
        painter.setPen(color(PaletteColor::ink));
        // The name typed for the pin, a long one ending in an ellipsis.
        const QRectF label(at.x() - 100, at.y() - 30, 200, 18);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignBottom,
                         QFontMetricsF(painter.font()).elidedText(pinTitle_, Qt::ElideRight, label.width()));
    }

    // Zoom buttons.
    for (const bool in : {true, false}) {
        const QRectF button = zoomButton(in);
        fillWithBorder(painter, button, 6, color(PaletteColor::raised), color(PaletteColor::line));
        painter.setPen(QPen(color(PaletteColor::ink), 1.6));
        const QPointF mid = button.center();
        painter.drawLine(mid - QPointF(5, 0), mid + QPointF(5, 0));
        if (in) {
            painter.drawLine(mid - QPointF(0, 5), mid + QPointF(0, 5));
        }
    }

    if (showsLocateButton_) {
        const QRectF button = locateButton();
        fillWithBorder(painter, button, 6, color(PaletteColor::raised), color(PaletteColor::line));
        const bool here = userLocation_ && userLocation_ == centre_;
        const QPixmap arrow =
            symbolPixmap(QStringLiteral("location.fill"), QSizeF(13, 13),
                         color(here ? PaletteColor::accent : PaletteColor::ink), devicePixelRatioF());
        painter.drawPixmap(QPointF(button.center().x() - 6.5, button.center().y() - 6.5), arrow);
    }

    // The coordinates of the pin, or of the centre without one; always
    // written left to right.
    painter.setFont(monospacedDigitFont(11));
    painter.setPen(color(PaletteColor::inkMuted));
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(rect().adjusted(8, 0, -8, -6), Qt::AlignLeft | Qt::AlignBottom,
                     coordinateText(pin_.value_or(centre_)));
}

void PlaceMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressedAt_ = event->position();
    pressedCentre_ = centre_;
    dragged_ = false;
}

void PlaceMapView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) {
        return;
    }
    const QPointF moved = event->position() - *pressedAt_;
    if (!dragged_ && moved.manhattanLength() < 4) {
        return;
    }
    if (!dragged_) {
        tellMoved();
    }
    dragged_ = true;
    centre_.latitude =
        std::clamp(pressedCentre_.latitude + moved.y() * metresPerPoint_ / metresPerDegree, -85.0, 85.0);
    centre_.longitude = std::remainder(
        pressedCentre_.longitude - moved.x() * metresPerPoint_ / metresPerLongitude(pressedCentre_.latitude),
        360.0);
    update();
}

void PlaceMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        return;
    }
    pressedAt_.reset();
    if (dragged_) {
        return;
    }
    const QPointF at = event->position();
    if (zoomButton(true).contains(at)) {
        zoomBy(2);
        tellMoved();
        return;
    }
    if (zoomButton(false).contains(at)) {
        zoomBy(0.5);
        tellMoved();
        return;
    }
    if (showsLocateButton_ && locateButton().contains(at)) {
        if (onLocate) {
            onLocate();
        }
        return;
    }
    if (const auto coordinate = coordinateAt(at); coordinate && onClick) {
        onClick(*coordinate);
    }
}

void PlaceMapView::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        zoomBy(std::pow(1.25, steps));
        tellMoved();
    }
}

} // namespace halvenmoor
