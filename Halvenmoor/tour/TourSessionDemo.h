#pragma once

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
    void drawBackdrop(QPainter& painter) override;
    double backdropOpacity(double t) const override;

  private:
    // Where the ring stands.
    QRectF ringRect() const;

    TourSessionScene scene_;
};

} // namespace halvenmoor
