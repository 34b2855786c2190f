#pragma once

#include <QWidget>

namespace halvenmoor {

// Plain stand-ins for the animated parts of the flow until they join: the
// backdrop (the ground, or the sky of the first and last screens) and the
// demo stage. They draw a flat fill and take no clicks.
class OnboardingStandIn : public QWidget {
    Q_OBJECT

  public:
    enum class Kind { ground, sky, stage };
    explicit OnboardingStandIn(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
};

} // namespace halvenmoor
