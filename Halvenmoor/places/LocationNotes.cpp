#include "Halvenmoor/places/LocationNotes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

LocationNotes::LocationNotes(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* symbol = new QLabel(this);
    button_ = new PlainButton(QString(), systemFont(12), PaletteColor::inkMuted, this);
    row->addWidget(symbol);
    row->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, &LocationNotes::open);
    followLookAndLanguage(this, [this, symbol] {
        symbol->setPixmap(symbolPixmap(QStringLiteral("info.circle"), QSizeF(12, 12),
                                       color(PaletteColor::inkMuted), devicePixelRatioF()));
        button_->setTitle(localized(QStringLiteral("Needs Wi-Fi and Location on")));
    });
}

void LocationNotes::open() {
    if (popup_ != nullptr) {
        popup_->show();
        return;
    }
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    popup_->setFixedWidth(260);
    auto* column = new QVBoxLayout(popup_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    for (const QString& text :
         {QStringLiteral("Leaving takes about two minutes to count."),
          QStringLiteral(
              "If location is off, the lock keeps its last state. After a restart it stays locked until "
              "you're located."),
          QStringLiteral("Places are encrypted here. No history is kept.")}) {
        auto* line = new TextLabel(localized(text), systemFont(12), PaletteColor::inkMuted, popup_);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    popup_->adjustSize();
    popup_->move(button_->mapToGlobal(QPoint(0, button_->height())));
    popup_->show();
}

} // namespace halvenmoor
