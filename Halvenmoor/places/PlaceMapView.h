#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

namespace halvenmoor {

// A map without tiles: the system makes no network calls, so nothing of the
// land is drawn, only a grid of latitude and longitude, the circles of
// places, where the machine is, a pin and the coordinates. It pans by
// dragging and zooms with the wheel or its + and − buttons; a click that
// doesn't drag reports the coordinate under it, also on the machine's own
// dot. Distances are drawn to scale around the centre. Asked, it also has a
// button that reports a wish to go back to where the machine is.
class PlaceMapView : public QWidget {
    Q_OBJECT

  public:
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Coordinate&) const = default;
    };
    struct Circle {
        Coordinate centre;
        double radius = 0;   // metres
        bool accent = false; // the chosen area (accent, outlined) or another place (grey)
    };

    static constexpr double minMetresPerPoint = 0.5;
    static constexpr double maxMetresPerPoint = 40000;

    explicit PlaceMapView(QWidget* parent = nullptr);

    // Centres the map and shows `span` metres across its shorter side (the
    // side it has once laid out, when it isn't yet).
    void showRegion(Coordinate centre, double span);
    // Centres the map, keeping its scale.
    void centreOn(Coordinate centre);
    Coordinate centre() const { return centre_; }
    double metresPerPoint() const { return metresPerPoint_; }
    void zoomBy(double factor);

    void setCircles(std::vector<Circle> circles);
    void setPin(std::optional<Coordinate> pin, const QString& title);
    const std::optional<Coordinate>& pin() const { return pin_; }
    // Where the machine is, with its uncertainty in metres; none: unknown.
    void setUserLocation(std::optional<Coordinate> at, double accuracy = 0);
    const std::optional<Coordinate>& userLocation() const { return userLocation_; }
    void setShowsLocateButton(bool shows);
    QRectF locateButton() const;

    QPointF pointOf(Coordinate coordinate) const;
    // None for a point that lies off the globe.
    std::optional<Coordinate> coordinateAt(QPointF point) const;

    // A click that didn't drag.
    std::function<void(Coordinate)> onClick;
    // A click on the button that goes back to where the machine is.
    std::function<void()> onLocate;
    // The person moved or zoomed the map.
    std::function<void()> onMoved;

    QSize sizeHint() const override { return {360, 260}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRectF zoomButton(bool in) const;
    void setScale(double metresPerPoint);
    void tellMoved();

    Coordinate centre_;
    double metresPerPoint_ = 20000;
    std::vector<Circle> circles_;
    std::optional<double> span_; // the span asked for, kept until the person zooms
    std::optional<Coordinate> pin_;
    QString pinTitle_;
    std::optional<Coordinate> userLocation_;
    double userAccuracy_ = 0;
    bool showsLocateButton_ = false;
    std::optional<QPointF> pressedAt_;
    Coordinate pressedCentre_;
    bool dragged_ = false;
};

} // namespace halvenmoor
