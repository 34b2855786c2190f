/*
 * Lays one content widget inside equal padding and paints the panel behind it. A change of
 * appearance, language or contrast only asks for a repaint, and the colours are looked up afresh
 * in each paint.
 */
#include "Halvenmoor/ui/Card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

Card::Card(qreal padding, QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    // Layout margins are whole numbers, so a padding of 12.5 becomes 13.
    const int margin = qRound(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    if (content_ != nullptr) {
        layout->addWidget(content_);
    }
    followLookAndLanguage(this, [this] { update(); });
}

void Card::setIncreasedContrast(bool increased) {
    increasedContrast_ = increased;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillWithBorder(painter, QRectF(rect()), 10, color(PaletteColor::surface),
                   color(increasedContrast_ ? PaletteColor::lineStrong : PaletteColor::line));
}

} // namespace halvenmoor
