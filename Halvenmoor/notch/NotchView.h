#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Halvenmoor/notch/IslandCards.h"
#include "Halvenmoor/notch/IslandContents.h"
#include "Halvenmoor/notch/IslandMotion.h"
#include "Halvenmoor/notch/NotchMode.h"
#include "Halvenmoor/notch/NotchPlacement.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// The island: a black shape hanging from the top centre of its panel, as big
// as its mode wants, holding the mode's contents. It picks its mode afresh on
// every change it follows and reports the island's size, so that the window
// lets clicks outside it through. Always drawn left to right.
//
// A change of mode springs the island to its new size, and a content of a
// new identity fades in over the one it replaces; a blocked site shakes it.
// It redraws frame by frame only while something moves and it is on screen;
// when motion is reduced, or while it is not shown, every change is at once.
class NotchView : public QWidget {
    Q_OBJECT

  public:
    NotchView(NotchGeometry geometry, NotchViewServices services, std::function<void(QSizeF)> onSize,
              QWidget* parent = nullptr);

    const NotchMode& mode() const { return mode_; }
    // The size the island comes to rest at, and where it then stands.
    QSizeF islandSize() const { return size_; }
    QRectF islandRect() const;
    // The island as drawn in the current frame, on its way there and shaken
    // aside.
    QRectF drawnIslandRect() const;
    // Its outline as drawn in the current frame; empty while none is drawn.
    QPainterPath drawnOutline() const;
    // What the window must let show: while the island moves, the larger of
    // where it set off from and where it goes; at rest, the island.
    QSizeF extent() const { return extent_; }
    // Whether it redraws frame by frame.
    bool isAnimating() const { return frames_.isActive(); }
    // Seconds on the motion's clock, which started with the view.
    double motionTime() const;
    const IslandMorph& morph() const { return morph_; }
    const IslandShake& shake() const { return shake_; }
    // The contents on their way out, not yet gone.
    int leavingCount() const { return static_cast<int>(leaving_.size()); }
    // The current mode's contents; null while there are none.
    QWidget* content() const { return content_; }
    const NotchGeometry& geometry() const { return geometry_; }

    // The island's clock: the later of the daemon's time and the wall clock.
    Date now() const;
    // Chooses the mode again and updates or replaces the contents.
    void refresh();

  signals:
    void extentChanged();
    // The outline as drawn has changed: every frame while it moves.
    void outlineChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Leaving {
        QPointer<QWidget> widget;
        ContentFade fade;
    };

    NotchModeInputs inputs();
    // Redraws frame by frame while something moves, or settles at once.
    void animate();
    // One frame: the contents' looks, the island redrawn; stops at rest.
    void advance();
    // Everything at rest: the island at its size, contents in, no shake.
    void settle();
    void setExtent(QSizeF extent);
    // The time the current frame shows: fixed from one frame to the next
    // while something moves.
    double frameTime() const;
    void pulseChangedTo(const std::optional<NotchPulse>& pulse);
    IslandCard* build(const NotchMode& mode);

    NotchGeometry geometry_;
    NotchViewServices services_;
    std::function<void(QSizeF)> onSize_;
    NotchMode mode_;
    QString contentID_;
    QSizeF size_{-1, -1};
    std::vector<BrowserClosingCountdown> closing_; // as last read
    QPointer<IslandCard> content_;

    bool placed_ = false;             // the first frame is shown at once
    std::optional<NotchPulse> pulse_; // as last heard, for the shake
    QElapsedTimer clock_;
    QTimer frames_;
    double frameTime_ = 0;
    IslandMorph morph_;
    IslandShake shake_;
    ContentFade fade_; // of content_
    std::vector<Leaving> leaving_;
    QSizeF extent_{0, 0};
    IslandFrame painted_; // the frame the island was last drawn in
    bool quiet_ = false;  // no refresh while it is being put away
};

} // namespace halvenmoor
