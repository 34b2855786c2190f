#include "Halvenmoor/onboarding/OnboardingStandIn.h"

#include <QLinearGradient>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

OnboardingStandIn::OnboardingStandIn(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OnboardingStandIn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (kind_) {
    case Kind::ground:
        painter.fillRect(rect(), color(PaletteColor::canvas));
        break;
    case Kind::sky: {
        QLinearGradient sky(0, 0, 0, height());
        sky.setColorAt(0, QColor(111, 174, 240));
        sky.setColorAt(0.52, QColor(217, 230, 242));
        sky.setColorAt(1, QColor(255, 192, 142));
        painter.fillRect(rect(), sky);
        break;
    }
    case Kind::stage:
        break;
    }
}

} // namespace halvenmoor
