#pragma once

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourBrowserScene.h"
#include "platform/browser/BrowserDiscovery.h"

namespace halvenmoor {

// The browsers step's scene: Chrome is connected with a click beside
// Chromium, then Firefox, which isn't, is about to be closed.
class TourBrowserDemo : public TourStage {
    Q_OBJECT

  public:
    // The browsers it shows, all of them browsers of this system: the one
    // already connected, the one connected with a click, and the one that
    // can't be read and is closed.
    struct Browsers {
        Browser connected;
        Browser clicked;
        Browser closed;
    };
    static const Browsers& browsers();

    // The moments of the story, in scene time.
    explicit TourBrowserDemo(TourBrowserScene scene = {}, QWidget* parent = nullptr);

    const TourBrowserScene& scene() const { return scene_; }

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;
    void drawBackdrop(QPainter& painter) override;
    double backdropOpacity(double t) const override;

  private:
    TourBrowserScene scene_;
};

} // namespace halvenmoor
