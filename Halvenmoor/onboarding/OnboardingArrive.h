#pragma once

#include <QGraphicsEffect>
#include <QWidget>

class QVariantAnimation;

namespace halvenmoor {

// Draws a widget faded and moved down (or, with a negative drop, up) by a
// few points, without moving it in its layout.
class ArriveEffect : public QGraphicsEffect {
    Q_OBJECT

  public:
    explicit ArriveEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
    void setState(double opacity, double drop);
    double opacity() const { return opacity_; }

  protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

  private:
    double opacity_ = 0;
    double drop_ = 0;
};

// Holds one piece of a step's screen and brings it in when the screen is
// first shown: after `delay` (+0.1 s) it fades in while rising 14 points into
// place over 0.45 s; with reduced motion it only fades, over 0.2 s, at once.
// Once arrived it stays.
class OnboardingArrive : public QWidget {
    Q_OBJECT

  public:
    OnboardingArrive(QWidget* content, double delay, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // 0 while hidden, 1 once in place.
    double progress() const { return progress_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void apply(double progress);

    QWidget* content_;
    double delay_;
    ArriveEffect* effect_;
    QVariantAnimation* animation_ = nullptr;
    double progress_ = 0;
    bool started_ = false;
};

// Wraps `content` in an OnboardingArrive.
QWidget* arriving(QWidget* content, double delay);

} // namespace halvenmoor
