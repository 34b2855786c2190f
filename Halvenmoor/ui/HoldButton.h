#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QTimer>

#include "HalvenmoorCore/model/HoldCount.h"

namespace halvenmoor {

// How a hold button looks and what it listens to.
struct HoldLook {
    QSize size;                      // its size; its width follows the layout when `stretches`
    bool stretches = false;          // else it keeps its size
    qreal radius = 0;                // of its corners, at most half its height: a capsule
    QColor track;                    // behind everything
    QColor fill;                     // the part already held
    QColor ink;                      // the label
    QColor border = Qt::transparent; // a line inside its edge
    QFont font;
    QString idleKey;         // the label's key before a hold starts
    bool takesFocus = false; // Space and Return hold it while it has the keyboard focus
};

// Press and hold to confirm: a button that must be held for a number of
// seconds before its action runs. It fills from its leading edge in whole
// ticks of a tenth of a second and tells the whole seconds still to hold;
// letting go, or losing the focus, starts the count again. A second press
// while holding keeps the one hold, and the repeats of a held key (which on
// X11 come as release-and-press pairs) are not releases. Every hold of the
// app ends a session, which is what it tells assistive tools; for them it
// is a button that starts the hold with one press (it then completes by
// itself) and stops it with the next.
class HoldButton : public QAbstractButton {
    Q_OBJECT

  public:
    HoldButton(double seconds, const HoldLook& look, std::function<void()> action, QWidget* parent = nullptr);

    // A new look: the colours of a button that follows the app's appearance.
    void setLook(const HoldLook& look);
    bool isHolding() const { return timer_->isActive(); }
    const HoldCount& count() const { return count_; }
    QString label() const;
    QSize sizeHint() const override { return look_.size; }
    QSize minimumSizeHint() const override;

  public slots:
    // One tick of the hold's timer; public so tests can count ticks.
    void tick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void startHold();
    void endHold();
    void described();
    bool isHoldKey(const QKeyEvent* event) const;

    HoldLook look_;
    std::function<void()> action_;
    HoldCount count_;
    QTimer* timer_;
};

} // namespace halvenmoor
