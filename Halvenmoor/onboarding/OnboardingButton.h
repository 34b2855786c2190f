#pragma once

#include <functional>

#include <QAbstractButton>

namespace halvenmoor {

// The flow's one big button at the bottom of a step, 280 × 50 points.
// Primary: white on the accent colour, grey on a faint fill while disabled.
// Secondary: the label alone, muted. A disabled button takes no click.
class OnboardingButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit OnboardingButton(QWidget* parent = nullptr);

    void setLook(const QString& title, bool primary, bool enabled);
    QSize sizeHint() const override { return {280, 50}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    bool primary_ = true;
};

// The sky screens' button: white bold text on an accent capsule with a soft
// accent shadow, 260 × 52 points.
class OnboardingSkyButton : public QAbstractButton {
    Q_OBJECT

  public:
    OnboardingSkyButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260 + 40, 52 + 30}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace halvenmoor
