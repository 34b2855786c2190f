#pragma once

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourLockScene.h"

namespace halvenmoor {

// The locks step's scene: a lock snaps onto a block's switch, which then
// refuses to turn off, while a new website can still be added.
class TourLockDemo : public TourStage {
    Q_OBJECT

  public:
    // The moments of the story, in scene time.
    explicit TourLockDemo(TourLockScene scene = {}, QWidget* parent = nullptr);

    const TourLockScene& scene() const { return scene_; }

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;

  private:
    TourLockScene scene_;
};

} // namespace halvenmoor
