#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace halvenmoor {

// The onboarding's dark-or-light ground with one warm glow of the accent
// colour. Each step places the glow and sets its strength, and the glow
// glides there over 1.2 s, so it drifts from step to step. It takes no
// clicks and is hidden from accessibility.
class OnboardingEmber : public QWidget {
    Q_OBJECT

  public:
    struct Glow {
        double x = 0.5;      // the centre, as a fraction of the width from the left
        double y = 0.5;      // and of the height from the top
        double strength = 0; // the accent's opacity at the centre, 0…1

        bool operator==(const Glow&) const = default;
    };

    OnboardingEmber(double x, double y, double strength, QWidget* parent = nullptr);

    // Moves the glow there, gliding unless views don't animate.
    void setGlow(Glow glow);
    // Where the glow is going, and where it is now.
    const Glow& glow() const { return target_; }
    const Glow& shown() const { return shown_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Glow target_;
    Glow shown_;
    QPointer<QVariantAnimation> glide_;
};

} // namespace halvenmoor
