#pragma once

#include <cstdint>
#include <functional>

#include <QWidget>

class QAbstractButton;

namespace halvenmoor {

// A big number between a minus and a plus button (left to right in every
// language) that keeps a value inside its range; the buttons repeat while
// held and grey out at the ends. Assistive technology reads one spin box
// named by the label, whose value it can raise and lower; the arrow keys step
// it once it has the focus.
class OnboardingStepper : public QWidget {
    Q_OBJECT

  public:
    // `label` gives the text shown for a value; `changed` takes each new value.
    OnboardingStepper(std::int64_t value, std::int64_t low, std::int64_t high,
                      std::function<QString(std::int64_t)> label, std::function<void(std::int64_t)> changed,
                      QWidget* parent = nullptr);

    std::int64_t value() const { return value_; }
    QString label() const { return label_ ? label_(value_) : QString::number(value_); }
    QAbstractButton* minusButton() const { return minus_; }
    QAbstractButton* plusButton() const { return plus_; }
    // One step up or down, kept in range (the buttons and the accessibility actions).
    void step(int by);

    std::int64_t low() const { return low_; }
    std::int64_t high() const { return high_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void refresh();

    std::int64_t value_;
    std::int64_t low_;
    std::int64_t high_;
    std::function<QString(std::int64_t)> label_;
    std::function<void(std::int64_t)> changed_;
    QAbstractButton* minus_;
    QAbstractButton* plus_;
    QWidget* number_;
};

} // namespace halvenmoor
