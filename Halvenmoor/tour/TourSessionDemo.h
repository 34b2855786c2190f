#pragma once

#include <optional>

#include <QFont>
#include <QRectF>
#include <QString>

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourSessionScene.h"

namespace halvenmoor {

// The sessions step's scene: "Firm" is picked over "Gentle" and the
// session ring fills and counts down.
class TourSessionDemo : public TourStage {
    Q_OBJECT

  public:
    // The moments of the story, in scene time.
    explicit TourSessionDemo(TourSessionScene scene = {}, QWidget* parent = nullptr);

    const TourSessionScene& scene() const { return scene_; }

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;
    QRect changedArea(double a, double b) const override;
    double frameGap(double shown) const override;
    void drawBackdrop(QPainter& painter) override;
    double backdropOpacity(double t) const override;

  private:
    // Where the ring, the pills and the texts stand, and their fonts: worked
    // out once per language and direction rather than on every frame.
    struct Layout {
        bool arabic = false;
        bool rightToLeft = false;
        QString gentle;
        QString firm;
        QSizeF gentleSize;
        QSizeF firmSize;
        qreal left = 0;
        QRectF ringRect;
        QFont clockFont;
        QFont captionFont;
        qreal clockHeight = 0;
        qreal captionHeight = 0;
    };
    const Layout& layout() const;
    QRectF ringRect() const { return layout().ringRect; }

    mutable std::optional<Layout> layout_;

    TourSessionScene scene_;
};

} // namespace halvenmoor
