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
    void drawBackdrop(QPainter& painter) override;
    double backdropOpacity(double t) const override;

  private:
    // Draws the still parts (`still`) or those that count up (not `still`).
    void drawParts(QPainter& painter, const TourStatsScene::Frame& frame, bool still);
};

} // namespace halvenmoor
