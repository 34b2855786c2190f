#include "Halvenmoor/sessions/ChoiceCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

ChoiceCard::ChoiceCard(QWidget* content, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
}

void ChoiceCard::setStripe(bool stripe) {
    stripe_ = stripe;
    update();
}

void ChoiceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, color(selected_ ? PaletteColor::accentWash : PaletteColor::surface));
    painter.setPen(QPen(color(selected_ ? PaletteColor::accent : PaletteColor::line), 1));
    painter.drawPath(shape);
    if (stripe_) {
        QPainterPath stripe;
        stripe.addRoundedRect(QRectF(12, 0, width() - 24, 2), 1, 1);
        painter.fillPath(stripe, color(PaletteColor::warning));
    }
}

} // namespace halvenmoor
