#include "Halvenmoor/ui/Logo.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

Logo::Logo(qreal size, bool glow, PaletteColor color, QWidget* parent)
    : QWidget(parent), size_(size), glow_(glow), color_(color) {
    setFixedSize(qCeil(size), qCeil(size));
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (glow_) {
        auto* effect = new QGraphicsDropShadowEffect(this);
        effect->setOffset(0, 0);
        effect->setBlurRadius(36); // the glow's radius of 18 points as a blur width
        setGraphicsEffect(effect);
    }
    followLookAndLanguage(this, [this] { refresh(); });
}

QPixmap Logo::pixmap(qreal size, const QColor& color, qreal devicePixelRatio) {
    return templatePixmap(QStringLiteral("icons/logo.svg"), QSizeF(size, size), color, devicePixelRatio);
}

void Logo::refresh() {
    if (auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        effect->setColor(halvenmoor::color(PaletteColor::accent, 0.55));
    }
    update();
}

void Logo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), pixmap(size_, color(color_), devicePixelRatioF()));
}

} // namespace halvenmoor
