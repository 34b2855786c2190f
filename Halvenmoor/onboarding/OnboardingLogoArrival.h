#pragma once

#include <QWidget>

class QVariantAnimation;

namespace halvenmoor {

// The first screen's logo, 64 points in the accent colour, without glow. The
// first time it shows it grows from 0.92 of its size about its centre while
// fading in, easing out over 0.8 s; when views don't animate it is simply
// there. Hidden from accessibility, like the logo.
class OnboardingLogoArrival : public QWidget {
    Q_OBJECT

  public:
    explicit OnboardingLogoArrival(QWidget* parent = nullptr);

    // 0 before it arrives, 1 once it has.
    double progress() const { return progress_; }
    // The scale it is drawn at now.
    double scale() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void setProgress(double progress);

    QVariantAnimation* animation_ = nullptr;
    double progress_ = 0;
};

} // namespace halvenmoor
