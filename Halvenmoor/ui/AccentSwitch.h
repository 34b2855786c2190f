#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace halvenmoor {

// The app's switch: a capsule, `accent` when on and the hairline fill at
// 0.16 when off, with a white knob at the trailing end when on. Height 18
// points when small, else 22; width 1.75 times the height. At half opacity
// while disabled. A click asks to flip the state (`toggleRequested`); unless
// its owner takes the requests over, the switch flips at once.
class AccentSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    explicit AccentSwitch(bool small, QWidget* parent = nullptr);

    bool isSmall() const { return small_; }
    // False: a click only signals `toggleRequested`, and the owner sets the state.
    void setAppliesRequests(bool applies) { appliesRequests_ = applies; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void toggleRequested(bool on);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& position) const override;

  private:
    void moveKnob(bool on);

    bool small_;
    bool appliesRequests_ = true;
    qreal knob_ = 0; // 0 at the leading end, 1 at the trailing end
    QVariantAnimation* animation_;
};

} // namespace halvenmoor
