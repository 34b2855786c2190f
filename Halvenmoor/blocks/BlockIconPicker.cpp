#include "Halvenmoor/blocks/BlockIconPicker.h"

#include <QGridLayout>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

constexpr int cellSide = 58;
constexpr int columns = 5;

QString rawText(BlockArt art) {
    const std::string_view raw = rawValue(art);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

BlockIconCell::BlockIconCell(BlockArt art, bool selected, QWidget* parent)
    : QAbstractButton(parent), art_(art), selected_(selected) {
    setFixedSize(cellSide, cellSide);
    setCursor(Qt::PointingHandCursor);
    auto* tile = new BlockIcon(rawText(art), cellSide, this);
    tile->move(0, 0);
    followLookAndLanguage(this, [this] {
        const QString title = blockArtTitle(art_);
        setToolTip(title);
        setAccessibleName(title);
        setAccessibleDescription(selected_ ? QStringLiteral("selected") : QString());
        update();
    });
}

void BlockIconCell::paintEvent(QPaintEvent*) {
    if (!selected_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillWithBorder(painter, QRectF(rect()), 15, Qt::transparent, color(PaletteColor::accent), 2);
}

BlockIconPicker::BlockIconPicker(const QString& currentIcon, QWidget* parent) : QDialog(parent) {
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    const BlockArt current = blockArtFromIcon(currentIcon.toStdString());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int index = 0;
    for (const BlockArt art : allBlockArts) {
        auto* cell = new BlockIconCell(art, art == current, this);
        cells_.push_back(cell);
        grid->addWidget(cell, index / columns, index % columns);
        connect(cell, &QAbstractButton::clicked, this, [this, art] {
            emit chosen(rawText(art));
            accept();
        });
        ++index;
    }
    followLookAndLanguage(this, [this] {
        setWindowTitle(QString());
        update();
    });
}

void BlockIconPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::raised));
}

} // namespace halvenmoor
