#pragma once

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourHomeScene.h"

namespace halvenmoor {

// The Home step's scene: the status turns from idle to focus while two
// pre-made blocks rise into place, drawn like the home screen's cards.
class TourHomeDemo : public TourStage {
    Q_OBJECT

  public:
    explicit TourHomeDemo(QWidget* parent = nullptr);

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;
    void drawBackdrop(QPainter& painter) override;
    double backdropOpacity(double t) const override;
};

} // namespace halvenmoor
