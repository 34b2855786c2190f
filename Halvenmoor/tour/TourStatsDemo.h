#pragma once

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourStatsScene.h"

namespace halvenmoor {

// The statistics step's scene: a sample week counts up, with its bars, the
// streak and the sessions kept, like the "This week" card.
class TourStatsDemo : public TourStage {
    Q_OBJECT

  public:
    explicit TourStatsDemo(QWidget* parent = nullptr);

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;
};

} // namespace halvenmoor
