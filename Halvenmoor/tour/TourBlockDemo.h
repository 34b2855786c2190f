#pragma once

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourBlockScene.h"

namespace halvenmoor {

// The blocks step's scene: a site typed into a browser meets the block
// page, then a game app opened from the dock is closed at once.
class TourBlockDemo : public TourStage {
    Q_OBJECT

  public:
    explicit TourBlockDemo(QWidget* parent = nullptr);

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;
    QRect changedArea(double a, double b) const override;
};

} // namespace halvenmoor
