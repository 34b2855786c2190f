#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

#include "HalvenmoorCore/model/BlockArt.h"

namespace halvenmoor {

// The resource of an art's picture ("blocks/block-study.svg").
QString blockArtResource(BlockArt art);

// The art's title in the app language ("Book").
QString blockArtTitle(BlockArt art);

// The art's picture for menus: 18 × 18 points in the text colour of the
// appearance in force; a transparent image of that size when the picture is
// missing.
QPixmap blockArtImage(BlockArt art, qreal devicePixelRatio = 1);

// The menu picture of a block's icon text, at the screen's pixel ratio.
QIcon blockMenuIcon(const QString& icon);

// A block's picture as a square tile of `side` points: the art of the icon
// text, inset by 0.13 of the side, on a rounded square (radius 0.26 of the
// side) of the contrast colour at 5 %. It takes no clicks and no focus; the
// control around it carries the label.
class BlockIcon : public QWidget {
    Q_OBJECT

  public:
    BlockIcon(const QString& icon, int side, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    QString icon() const { return icon_; }
    BlockArt art() const { return art_; }
    int side() const { return side_; }

    QSize sizeHint() const override { return {side_, side_}; }

    // The tile of an icon text drawn into `tile` (a square) with a painter,
    // for drawings that show a block without a widget of their own.
    static void paint(QPainter& painter, const QRectF& tile, const QString& icon);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString icon_;
    BlockArt art_;
    int side_;
};

} // namespace halvenmoor
