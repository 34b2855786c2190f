#include "Halvenmoor/blocks/BlockListRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

QFont lockFont() {
    return systemFont(14, QFont::DemiBold);
}

constexpr int symbolSide = 14;
constexpr int symbolGap = 5;

} // namespace

BlockLockButton::BlockLockButton(QWidget* parent) : QAbstractButton(parent) {
    setFont(lockFont());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLookAndLanguage(this, [this] { update(); });
}

void BlockLockButton::showLook(const BlockRowLook& look) {
    setText(look.lockTitle);
    setAccessibleName(look.lockTitle);
    setToolTip(look.lockTooltip);
    setEnabled(look.lockEnabled);
    symbol_ = look.lockSymbol;
    accent_ = look.lockAccent;
    updateGeometry();
    update();
}

QSize BlockLockButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(symbolSide + symbolGap + metrics.horizontalAdvance(text()) + 2,
                 std::max(metrics.height(), 20));
}

void BlockLockButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = color(accent_ ? PaletteColor::accent : PaletteColor::inkMuted);
    if (isDown()) {
        ink.setAlphaF(ink.alphaF() * 0.6);
    }
    if (!isEnabled()) {
        ink.setAlphaF(ink.alphaF() * 0.5);
    }
    const bool rtl = isRightToLeft();
    const QPixmap symbol = symbolPixmap(symbol_, QSizeF(symbolSide, symbolSide), ink, devicePixelRatioF());
    const int symbolX = rtl ? width() - symbolSide : 0;
    painter.drawPixmap(QPointF(symbolX, (height() - symbolSide) / 2.0), symbol);
    painter.setPen(ink);
    painter.setFont(font());
    const QRect textRect = rtl ? rect().adjusted(0, 0, -(symbolSide + symbolGap), 0)
                               : rect().adjusted(symbolSide + symbolGap, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     text());
}

BlockListRow::BlockListRow(const Block& block, const BlockRowFlags& flags, QWidget* parent)
    : QWidget(parent), block_(block), flags_(flags) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    icon_ = new BlockIcon(QString::fromStdString(block.icon), 46, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    name_ = new NameLabel(QString(), systemFont(15, QFont::Bold), PaletteColor::ink, this);
    name_->setMaximumLines(3);
    summary_ = new TextLabel(QString(), fonts::body(), PaletteColor::inkMuted, this);
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addStretch();
    texts->addWidget(name_);
    texts->addWidget(summary_);
    texts->addStretch();
    row->addLayout(texts, 1);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(8);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(8);
    switchRow->addStretch(1);
    toggle_ = new AccentSwitch(false, this);
    toggle_->setAppliesRequests(false);
    onOff_ = new TextLabel(QString(), fonts::body(), PaletteColor::ink, this);
    onOff_->setMinimumWidth(26);
    switchRow->addWidget(toggle_);
    switchRow->addWidget(onOff_);
    trailing->addLayout(switchRow);
    lock_ = new BlockLockButton(this);
    trailing->addWidget(lock_, 0, Qt::AlignTrailing);
    row->addLayout(trailing);
    trailing_ = trailing;

    connect(toggle_, &AccentSwitch::toggleRequested, this, &BlockListRow::toggleRequested);
    connect(lock_, &QAbstractButton::clicked, this, &BlockListRow::lockPressed);
    followLookAndLanguage(this, [this] { refresh(); });
}

void BlockListRow::setAccessory(QWidget* accessory) {
    delete accessory_;
    accessory_ = accessory;
    if (accessory_ != nullptr) {
        accessory_->setParent(this);
        trailing_->addWidget(accessory_, 0, Qt::AlignTrailing);
    }
}

void BlockListRow::setBlock(const Block& block, const BlockRowFlags& flags) {
    block_ = block;
    flags_ = flags;
    refresh();
}

void BlockListRow::refresh() {
    look_ = blockRowLook(block_, flags_);
    icon_->setIcon(QString::fromStdString(block_.icon));
    name_->setText(QString::fromStdString(block_.name));
    summary_->setText(look_.summary);
    summary_->setColor(look_.summaryWarns ? PaletteColor::warning : PaletteColor::inkMuted);
    toggle_->setChecked(look_.switchOn);
    toggle_->setEnabled(look_.switchEnabled);
    toggle_->setAccessibleName(look_.switchLabel);
    onOff_->setText(look_.onOff);
    lock_->showLook(look_);
    setAccessibleName(QString::fromStdString(block_.name));
    setAccessibleDescription(look_.summary);
    update();
}

void BlockListRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillWithBorder(painter, QRectF(rect()), 6, color(PaletteColor::raised),
                   color(look_.accentBorder ? PaletteColor::accent : PaletteColor::line), 1);
}

void BlockListRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit openPressed();
    }
    QWidget::mouseReleaseEvent(event);
}

void BlockListRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* remove = menu.addAction(localized(QStringLiteral("Delete")));
    remove->setEnabled(!flags_.isLocked);
    if (menu.exec(event->globalPos()) == remove) {
        emit deleteRequested();
    }
}

} // namespace halvenmoor
