/*
 * Draws a seven-column week grid whose cells fill and gain outlines as scene time passes, with a
 * "Session started" pill popping in over its top. The scene object turns a time and the first
 * weekday into a frame, and the drawing code reads what to show from that frame. TourStage drives
 * it: the still grid is painted into a backdrop image that is kept between paints, and drawScene
 * lays the changing cells over it. Both place cells through cellRect, so the two layers line up.
 */
#include "Halvenmoor/tour/TourScheduleDemo.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourDrawing.h"
#include "Halvenmoor/ui/Drawing.h"
#include "HalvenmoorCore/support/Calendar.h"

namespace halvenmoor {

namespace {

constexpr qreal labelWidth = 38;
constexpr qreal spacing = 4;
constexpr qreal headerHeight = 16;
constexpr qreal scheduleRowHeight = 26;
constexpr qreal left = 16;
// The first column starts at 16 + 38 + 4 = 58, before any mirroring.
constexpr qreal columnsLeft = left + labelWidth + spacing;
constexpr qreal gridTop = 14;

} // namespace

TourScheduleDemo::TourScheduleDemo(TourScheduleScene scene, QWidget* parent)
    : TourStage(TourScheduleScene::period, TourScheduleScene::still, parent), scene_(scene) {
    // The labels have to exist before the first paint. The connection below has this stage as its
    // context, so it ends when the stage is destroyed.
    relabel();
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] {
        relabel();
        update();
    });
}

void TourScheduleDemo::relabel() {
    const Calendar calendar = Calendar::current();
    firstWeekday_ = calendar.firstWeekday();
    // Weekdays count from 1, so slot 0 of the letters stays empty and a weekday indexes them
    // directly.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        letters_[static_cast<std::size_t>(weekday)] = veryShortWeekdayName(weekday);
    }
    const Date now = Date::now();
    for (std::size_t row = 0; row < TourScheduleScene::hours.size(); ++row) {
        const int hour = TourScheduleScene::hours[row];
        const auto date = calendar.settingTime(now, hour, 0);
        // Setting the hour on today's date can fail; the label is then the bare number.
        hourLabels_[row] = date ? formattedHour(*date) : QString::number(hour);
    }
}

// Compares whole frames, fade included. TourStage skips repaints and sleeps longer while this
// holds, so a change that isn't part of the frame would not be noticed here.
bool TourScheduleDemo::looksAlike(double a, double b) const {
    return scene_.at(a, firstWeekday_) == scene_.at(b, firstWeekday_);
}

// Shares out what is left between the hour labels and a 16-point margin among seven columns with
// six gaps. Rows step by 26 + 4 = 30: row 0 starts at 14 + 16 + 4 = 34, row 1 at 64. The rectangle
// is worked out left to right and mirrored last, so callers pass logical columns and must not
// mirror it again.
QRectF TourScheduleDemo::cellRect(std::size_t row, std::size_t column) const {
    const qreal columnWidth = (TourStage::stageWidth - 16 - columnsLeft - 6 * spacing) / 7;
    const qreal rowTop =
        gridTop + headerHeight + spacing + static_cast<qreal>(row) * (scheduleRowHeight + spacing);
    return mirrored(QRectF(columnsLeft + static_cast<qreal>(column) * (columnWidth + spacing), rowTop,
                           columnWidth, scheduleRowHeight),
                    TourStage::stageWidth, isRightToLeft());
}

// The same fade that drawScene puts on its cells, so that the grid and its contents come and go
// together.
double TourScheduleDemo::backdropOpacity(double t) const {
    return scene_.at(t, firstWeekday_).opacity;
}

// The weekday letters, the hours and the empty cells hold still.
void TourScheduleDemo::drawBackdrop(QPainter& painter) {
    // One fixed moment serves the whole loop, because the image made here is reused at other
    // times. The fade is left out: the stage applies it when it lays the image down.
    const auto frame = scene_.at(still(), firstWeekday_);
    const bool rightToLeft = isRightToLeft();

    // The weekday letters, today's in ink.
    const QFont letterFont = systemFont(10, QFont::Medium);
    for (std::size_t column = 0; column < 7; ++column) {
        const int weekday = frame.columns[column];
        const QRectF cell = cellRect(0, column);
        drawLine(painter, QRectF(cell.left(), gridTop, cell.width(), headerHeight), Qt::AlignCenter,
                 letters_[static_cast<std::size_t>(weekday)], letterFont,
                 color(weekday == TourScheduleScene::today ? PaletteColor::ink : PaletteColor::inkMuted));
    }

    // The hours and their cells.
    const QFont hourFont = systemFont(9);
    for (std::size_t row = 0; row < TourScheduleScene::hours.size(); ++row) {
        const QString& hour = hourLabels_[row];
        const QRectF cell = cellRect(row, 0);
        // The box is mirrored and the text set to its trailing side, so that the hours end beside
        // the grid in either direction.
        drawLine(painter,
                 mirrored(QRectF(left, cell.top(), labelWidth, scheduleRowHeight), TourStage::stageWidth,
                          rightToLeft),
                 trailing(rightToLeft) | Qt::AlignVCenter, hour, fitted(hourFont, hour, labelWidth, 0.7),
                 color(PaletteColor::inkFaint));
        for (std::size_t column = 0; column < 7; ++column) {
            painter.fillPath(continuousRoundedRect(cellRect(row, column), 4),
                             color(PaletteColor::contrast, 0.04));
        }
    }
}

void TourScheduleDemo::drawScene(QPainter& painter, double t) {
    const auto frame = scene_.at(t, firstWeekday_);
    const bool rightToLeft = isRightToLeft();

    // The schedule's cells and the clock's outline, over the empty grid.
    for (std::size_t row = 0; row < TourScheduleScene::hours.size(); ++row) {
        for (std::size_t column = 0; column < 7; ++column) {
            const auto& cell = frame.cells[row][column];
            const QRectF rect = cellRect(row, column);
            const QString where = QStringLiteral(" %1 %2").arg(row).arg(column);
            if (cell.fill > 0) {
                // The fade goes on the painter and not into the kept image, so one opaque image
                // serves every step of it. An inactive cell half filled in a fully visible scene
                // is drawn at 1 × 0.55 × 0.5 = 0.275.
                painter.setOpacity(frame.opacity * (cell.active ? 1.0 : 0.55) * cell.fill);
                drawKept(painter, QStringLiteral("fill") + where, rect, [rect](QPainter& piece) {
                    piece.fillPath(continuousRoundedRect(rect, 4), color(PaletteColor::accent));
                });
            }
            if (cell.outline > 0) {
                // A pen straddles its path, so the path moves in by half the width to keep the
                // stroke within the cell. An outline of 2 gives an inset of 1 and a corner radius
                // of 3.
                const qreal inset = cell.outline / 2;
                painter.setOpacity(frame.opacity);
                // The width is part of the key because each width needs its own image; with the
                // fill's key it would bring back the wrong picture.
                drawKept(painter, QStringLiteral("outline %1").arg(cell.outline) + where, rect,
                         [rect, inset](QPainter& piece) {
                             piece.setPen(QPen(color(PaletteColor::accent), 2 * inset));
                             piece.setBrush(Qt::NoBrush);
                             piece.drawPath(continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset),
                                                                  4 - inset));
                         });
            }
        }
    }
    painter.setOpacity(frame.opacity);

    // "Session started", popping in at the top.
    if (frame.pillOpacity > 0) {
        const QString text = localized(QStringLiteral("Session started"));
        const QFont font = systemFont(12, QFont::DemiBold);
        // Padding, symbol, gap, text and padding: a text 90 wide makes a pill of 131.
        const qreal pillWidth = 12 + 11 + 6 + textWidth(font, text) + 12;
        const QRectF pill((TourStage::stageWidth - pillWidth) / 2, 8, pillWidth, 28);
        painter.save();
        // While the pill is scaled, drawKept draws it directly instead of keeping an image for
        // each size. The save and restore keep the scale and fade from reaching later drawing.
        scaleAbout(painter, pill.center(), frame.pillScale);
        painter.setOpacity(frame.opacity * frame.pillOpacity);
        drawKept(painter, QStringLiteral("pill"), pill.adjusted(-1, -1, 1, 1), [&](QPainter& piece) {
            fillWithBorder(piece, pill, 14, color(PaletteColor::raised), color(PaletteColor::accent, 0.6));
            // The symbol leads; mirrored within the pill in a right-to-left layout.
            const auto inPill = [&](const QRectF& rect) {
                // Reflects about the pill's own middle, as the pill is centred on the stage and
                // isn't mirrored itself. In a pill from 100 to 231, the symbol at 112 moves by 96
                // to 208 and ends 12 short of the right edge.
                return rightToLeft
                           ? rect.translated(pill.left() + pill.right() - 2 * rect.left() - rect.width(), 0)
                           : rect;
            };
            const QRectF symbol = inPill(QRectF(pill.left() + 12, pill.center().y() - 5.5, 11, 11));
            const QRectF label =
                inPill(QRectF(pill.left() + 12 + 11 + 6, pill.top(), textWidth(font, text) + 1, 28));
            drawSymbol(piece, QStringLiteral("timer"), symbol.center(), 11, color(PaletteColor::accent));
            drawLine(piece, label, Qt::AlignCenter, text, font, color(PaletteColor::ink));
        });
        painter.restore();
    }
}

} // namespace halvenmoor
