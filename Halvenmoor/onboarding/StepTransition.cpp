#include "Halvenmoor/onboarding/StepTransition.h"

#include <QPainter>
#include <QVariantAnimation>

#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/onboarding/OnboardingMotion.h"

namespace halvenmoor {

namespace {

constexpr double enteringDistance = 16;
constexpr double leavingDistance = 12;

// The picture of the screen that leaves, over everything in the area.
class LeavingPicture : public QWidget {
  public:
    LeavingPicture(QWidget* area, const QPixmap& picture) : QWidget(area), picture_(picture) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area->rect());
        raise();
        show();
    }
    void setState(double opacity, double offset) {
        opacity_ = opacity;
        offset_ = offset;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (opacity_ <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(QPointF(0, offset_), picture_);
    }

  private:
    QPixmap picture_;
    double opacity_ = 1;
    double offset_ = 0;
};

} // namespace

StepTransition::Frame StepTransition::frameAt(double progress, bool forward, bool enteringMoves,
                                              bool leavingMoves) {
    const double way = forward ? 1 : -1;
    return {
        progress,
        enteringMoves ? way * enteringDistance * (1 - progress) : 0,
        1 - progress,
        leavingMoves ? -way * leavingDistance * progress : 0,
    };
}

StepTransition::StepTransition(QWidget* area, const QPixmap& leaving, bool leavingMoves, QWidget* entering,
                               bool enteringMoves, bool forward)
    : QObject(area), picture_(new LeavingPicture(area, leaving)), entering_(entering),
      effect_(new ArriveEffect(entering)),
      animation_(progressAnimation(this, 450, settleCurve(), [this](double progress) { apply(progress); })),
      forward_(forward), enteringMoves_(enteringMoves), leavingMoves_(leavingMoves) {
    entering->setGraphicsEffect(effect_);
    apply(0);
    connect(animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    animation_->start();
}

StepTransition::~StepTransition() {
    finish();
}

StepTransition::Frame StepTransition::frame() const {
    return frameAt(progress_, forward_, enteringMoves_, leavingMoves_);
}

void StepTransition::finish() {
    animation_->stop();
    apply(1);
}

void StepTransition::apply(double progress) {
    progress_ = progress;
    const Frame now = frame();
    if (progress >= 1) {
        delete picture_;
        if (entering_ != nullptr && entering_->graphicsEffect() == effect_) {
            entering_->setGraphicsEffect(nullptr); // which deletes the effect
        }
        return;
    }
    if (auto* picture = static_cast<LeavingPicture*>(picture_.data())) {
        picture->setState(now.leavingOpacity, now.leavingOffset);
    }
    if (effect_ != nullptr) {
        effect_->setState(now.enteringOpacity, now.enteringOffset);
    }
}

} // namespace halvenmoor
