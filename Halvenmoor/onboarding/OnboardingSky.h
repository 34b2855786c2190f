#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace halvenmoor {

// The onboarding's painted landscape, behind its first and last steps: a
// blue sky turning peach towards the horizon, soft clouds, faint streaks and
// a warm band with blades rising from it (SkyScenery). Nothing in it moves;
// it is painted again only when its size changes (once the size settles). It
// comes and goes with a fade. It takes no clicks and is hidden from
// accessibility.
class OnboardingSky : public QWidget {
    Q_OBJECT

  public:
    explicit OnboardingSky(QWidget* parent = nullptr);

    // The warm inks of text laid over the sky.
    static QColor ink();     // #3B2A22
    static QColor inkSoft(); // #4A3A32

    // The whole picture for a size in points, one pixel a point.
    static QImage paint(QSize size);

    // Brings the sky in or takes it away, fading ease-in-out over 0.6 s while
    // the window is on screen and views animate, else at once. Once gone it
    // is hidden, and neither paints nor wakes.
    void setPresent(bool present);
    // How much of the sky shows, 0…1.
    double opacity() const { return opacity_; }
    // The fade under way; none while the sky stands still.
    QVariantAnimation* fade() const { return fade_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void setOpacity(double opacity);

    QImage picture_;
    QTimer settle_;
    bool present_ = true;
    double opacity_ = 1;
    QPointer<QVariantAnimation> fade_;
};

} // namespace halvenmoor
