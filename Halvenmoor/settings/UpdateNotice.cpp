#include "Halvenmoor/settings/UpdateNotice.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/settings/Updater.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// Room for the card's shadow: 14 points of blur, 4 points down.
constexpr int shadowSide = 14;
constexpr int shadowTop = 10;
constexpr int shadowBottom = 18;

// The card itself: the raised surface in a rounded rectangle with a hairline
// border. The notice draws its shadow.
class NoticeCard : public QWidget {
  public:
    explicit NoticeCard(QWidget* parent) : QWidget(parent) {
        followLookAndLanguage(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        fillWithBorder(painter, QRectF(rect()), 10, color(PaletteColor::raised), color(PaletteColor::line));
    }
};

} // namespace

UpdateNotice::UpdateNotice(Updater& updater, const QString& version, QWidget* parent)
    : QWidget(parent), version_(version) {
    auto* outer = new QVBoxLayout(this);
    setContentsMargins(shadowSide, shadowTop, shadowSide, shadowBottom);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new NoticeCard(this);
    card_ = card;
    card->setFixedWidth(width);
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* mark = new QLabel(card);
    head->addWidget(mark, 0, Qt::AlignVCenter);
    title_ = new TextLabel(QString(), systemFont(13, QFont::DemiBold), PaletteColor::ink, card);
    title_->setWordWrap(true);
    head->addWidget(title_, 1, Qt::AlignVCenter);
    column->addLayout(head);
    auto* note = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, card);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    later_ = new SheetButton(
        QString(), false, true, [&updater] { updater.dismiss(); }, card);
    update_ = new SheetButton(
        QString(), true, true, [&updater] { updater.checkForUpdates(); }, card);
    buttons->addWidget(later_);
    buttons->addWidget(update_);
    column->addLayout(buttons);
    followLookAndLanguage(this, [this, mark, note] {
        mark->setPixmap(symbolPixmap(QStringLiteral("arrow.down.circle.fill"), QSizeF(15, 15),
                                     color(PaletteColor::accent), devicePixelRatioF()));
        title_->setText(localized(QStringLiteral("Halven Moor %@ is available"), {version_}));
        note->setText(localized(QStringLiteral("Installing asks for your Mac password. Blocking pauses "
                                               "for a few seconds and starts again by itself.")));
        later_->setTitle(localized(QStringLiteral("Later")));
        update_->setTitle(localized(QStringLiteral("Update")));
        setAccessibleName(title_->text());
    });
}

void UpdateNotice::paintEvent(QPaintEvent*) {
    // The card's soft shadow, 4 points down and 14 points of blur, as rings
    // that grow fainter outwards. Drawn here, not by a graphics effect: the
    // root view fades the notice in and out with one, and effects don't nest.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF card = QRectF(card_->geometry()).translated(0, 4);
    constexpr int blur = 14;
    // Each ring adds a little; where all of them lie (at the card's edge)
    // the shadow is 18 % black.
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 1.0 - std::pow(1.0 - 0.18, 1.0 / blur)));
    for (int ring = blur; ring >= 1; --ring) {
        const double grow = ring;
        painter.drawPath(continuousRoundedRect(card.adjusted(-grow, -grow, grow, grow), 10 + grow));
    }
}

} // namespace halvenmoor
