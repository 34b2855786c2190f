/*
 * Shows a symbol beside a label and fills both in one callback from a stored key and the palette,
 * so the displayed words come from the lookup rather than straight from the caller.
 */
#include "Halvenmoor/ui/WarningLine.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

WarningLine::WarningLine(const QString& key, QWidget* parent)
    : QWidget(parent), key_(key), symbol_(new QLabel(this)),
      text_(new TextLabel(QString(), fonts::body(), PaletteColor::warning, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    text_->setWordWrap(true);
    // The label starts empty and gets its words only here. The pixmap has its colour and pixel
    // ratio baked in, so it is drawn again on each run.
    followLookAndLanguage(this, [this] {
        text_->setText(localized(key_));
        symbol_->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), QSizeF(14, 14),
                                        color(PaletteColor::warning), devicePixelRatioF()));
    });
}

QString WarningLine::text() const {
    return text_->text();
}

void WarningLine::setWraps(bool wraps) {
    text_->setWordWrap(wraps);
}

} // namespace halvenmoor
