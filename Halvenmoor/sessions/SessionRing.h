#pragma once

#include "Halvenmoor/ui/ProgressRing.h"

namespace halvenmoor {

// How much of the running session has passed, as an arc over a circle, with
// the time left in its centre ("of 50 min" below it in the large variant,
// from 120 points on). Laid out left to right in every language; its colours
// follow the app's appearance. The arc moves with the clock: it redraws only
// when its clock text changes, which is at most once a second, however often
// it is given new values.
class SessionRing : public ProgressRing {
    Q_OBJECT

  public:
    explicit SessionRing(qreal size, QWidget* parent = nullptr);

    // progress: the share gone (0 ... 1); remaining and total in seconds.
    void setValues(double progress, double remaining, double total);

    bool isLarge() const { return size_ >= 120; }
    QString clockText() const { return clock_; }
    QString totalText() const { return totalText_; }
    double progress() const { return progress_; }
    // How many times it has been drawn.
    int paintCount() const { return paints_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal size_;
    double progress_ = 0;
    double total_ = 0;
    QString clock_;
    QString totalText_;
    int paints_ = 0;
    bool valued_ = false; // a value has been given
};

} // namespace halvenmoor
