#pragma once

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourBrowserScene.h"

namespace halvenmoor {

// The browsers step's scene: Chrome is connected with a click beside
// Safari, then Firefox, which isn't, is about to be closed.
class TourBrowserDemo : public TourStage {
    Q_OBJECT

  public:
    // The moments of the story, in scene time.
    explicit TourBrowserDemo(TourBrowserScene scene = {}, QWidget* parent = nullptr);

    const TourBrowserScene& scene() const { return scene_; }

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;

  private:
    TourBrowserScene scene_;
};

} // namespace halvenmoor
