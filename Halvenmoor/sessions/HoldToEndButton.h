#pragma once

#include <functional>

#include <QWidget>

#include "HalvenmoorCore/model/HoldCount.h"

class QTimer;

namespace halvenmoor {

// A button that must be held for a number of seconds before its action runs:
// by the mouse, or by Space or Return while it has focus. It fills from the
// leading edge in whole ticks of 0.1 s and tells the whole seconds left;
// letting go, or losing focus, starts the count again. A second press while
// holding keeps the one hold. The key repeats of a held key (which on X11
// come as release-and-press pairs) are not releases.
class HoldToEndButton : public QWidget {
    Q_OBJECT

  public:
    HoldToEndButton(double seconds, std::function<void()> action, QWidget* parent = nullptr);

    bool isHolding() const { return timer_ != nullptr; }
    const HoldCount& count() const { return count_; }
    QString label() const;

    QSize sizeHint() const override;

  public slots:
    // One tick of the hold's timer; public so tests can count ticks.
    void tick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void startHold();
    void endHold();
    static bool isHoldKey(const QKeyEvent* event);

    std::function<void()> action_;
    HoldCount count_;
    QTimer* timer_ = nullptr;
};

} // namespace halvenmoor
