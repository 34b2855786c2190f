#include "Halvenmoor/ui/SheetHeader.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

SheetCloseButton::SheetCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    followLookAndLanguage(this, [this] {
        setAccessibleName(localized(QStringLiteral("Close")));
        setToolTip(accessibleName());
        update();
    });
}

void SheetCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(controlOpacity(*this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(PaletteColor::contrast, isDown() ? 0.12 : 0.06));
    painter.drawEllipse(QRectF(rect()));
    // The symbol at 11 points, bold: a heavier stroke in an 11-point frame.
    const QPixmap mark = symbolPixmap(QStringLiteral("xmark"), QSizeF(11, 11), color(PaletteColor::inkMuted),
                                      devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - 11) / 2.0, (height() - 11) / 2.0), mark);
}

SheetHeader::SheetHeader(const QString& eyebrow, const QString& title, std::function<void()> onClose,
                         QWidget* parent)
    : QWidget(parent), title_(title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(new TextLabel(eyebrow, systemFont(12, QFont::Medium), PaletteColor::inkMuted, this));
    // Often a block's name: the sheet keeps its width, and a long one ends
    // in an ellipsis.
    titleLabel_ = new NameLabel(title, systemFont(20, QFont::DemiBold), PaletteColor::ink, this);
    titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(titleLabel_);
    row->addLayout(column, 1);

    close_ = new SheetCloseButton(this);
    row->addWidget(close_, 0, Qt::AlignTop);
    if (onClose) {
        connect(close_, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    }
    // The sheet's cancel action: Escape anywhere in its window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, close_, &QAbstractButton::click);
}

} // namespace halvenmoor
