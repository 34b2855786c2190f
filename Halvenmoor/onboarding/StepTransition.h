#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace halvenmoor {

class ArriveEffect;

// The change from one step's screen to the next: over 0.45 s on the flow's
// settling curve, the screen that leaves fades out while moving 12 points
// up after a move forward (down after a move back), and the one that comes
// fades in from 16 points below (above). The demo stage only fades, in and
// out. The leaving screen is a picture of the content area as it last stood.
class StepTransition : public QObject {
    Q_OBJECT

  public:
    // Where both screens stand at a progress from 0 to 1.
    struct Frame {
        double enteringOpacity;
        double enteringOffset; // points down from its place; negative is up
        double leavingOpacity;
        double leavingOffset;
    };
    static Frame frameAt(double progress, bool forward, bool enteringMoves, bool leavingMoves);

    // Draws `leaving` over `area` and brings `entering` (a widget inside it)
    // in. At the end the picture goes away, the entering widget draws as
    // itself and the transition deletes itself; deleted early, it ends there.
    StepTransition(QWidget* area, const QPixmap& leaving, bool leavingMoves, QWidget* entering,
                   bool enteringMoves, bool forward);
    ~StepTransition() override;

    bool forward() const { return forward_; }
    Frame frame() const;
    QWidget* leavingPicture() const { return picture_; }
    // Jumps to the end.
    void finish();

  private:
    void apply(double progress);

    QPointer<QWidget> picture_;
    QPointer<QWidget> entering_;
    QPointer<ArriveEffect> effect_;
    QVariantAnimation* animation_;
    bool forward_;
    bool enteringMoves_;
    bool leavingMoves_;
    double progress_ = 0;
};

} // namespace halvenmoor
