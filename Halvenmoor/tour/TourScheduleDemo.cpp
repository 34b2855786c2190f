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
constexpr qreal rowHeight = 26;

} // namespace

TourScheduleDemo::TourScheduleDemo(TourScheduleScene scene, QWidget* parent)
    : TourStage(TourScheduleScene::period, TourScheduleScene::still, parent), scene_(scene) {
    relabel();
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] {
        relabel();
        update();
    });
}

void TourScheduleDemo::relabel() {
    const Calendar calendar = Calendar::current();
    firstWeekday_ = calendar.firstWeekday();
    for (int weekday = 1; weekday <= 7; ++weekday) {
        letters_[static_cast<std::size_t>(weekday)] = veryShortWeekdayName(weekday);
    }
    const Date now = Date::now();
    for (std::size_t row = 0; row < TourScheduleScene::hours.size(); ++row) {
        const int hour = TourScheduleScene::hours[row];
        const auto date = calendar.settingTime(now, hour, 0);
        hourLabels_[row] = date ? formattedHour(*date) : QString::number(hour);
    }
}

bool TourScheduleDemo::looksAlike(double a, double b) const {
    return scene_.at(a, firstWeekday_) == scene_.at(b, firstWeekday_);
}

void TourScheduleDemo::drawScene(QPainter& painter, double t) {
    const auto frame = scene_.at(t, firstWeekday_);
    const bool rightToLeft = isRightToLeft();
    const auto place = [rightToLeft](const QRectF& rect) {
        return mirrored(rect, TourStage::stageWidth, rightToLeft);
    };
    painter.setOpacity(frame.opacity);

    const qreal left = 16;
    const qreal columnsLeft = left + labelWidth + spacing;
    const qreal columnWidth = (TourStage::stageWidth - 16 - columnsLeft - 6 * spacing) / 7;
    const auto columnRect = [&](std::size_t column, qreal top, qreal height) {
        return place(QRectF(columnsLeft + static_cast<qreal>(column) * (columnWidth + spacing), top,
                            columnWidth, height));
    };

    // The weekday letters, today's in ink.
    const qreal top = 14;
    const QFont letterFont = systemFont(10, QFont::Medium);
    for (std::size_t column = 0; column < 7; ++column) {
        const int weekday = frame.columns[column];
        drawLine(painter, columnRect(column, top, headerHeight), Qt::AlignCenter,
                 letters_[static_cast<std::size_t>(weekday)], letterFont,
                 color(weekday == TourScheduleScene::today ? PaletteColor::ink : PaletteColor::inkMuted));
    }

    // The hours and their cells.
    const QFont hourFont = systemFont(9);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t row = 0; row < TourScheduleScene::hours.size(); ++row) {
        const qreal rowTop = top + headerHeight + spacing + static_cast<qreal>(row) * (rowHeight + spacing);
        const QString& hour = hourLabels_[row];
        drawLine(painter, place(QRectF(left, rowTop, labelWidth, rowHeight)),
                 trailing(rightToLeft) | Qt::AlignVCenter, hour, fitted(hourFont, hour, labelWidth, 0.7),
                 color(PaletteColor::inkFaint));
        for (std::size_t column = 0; column < 7; ++column) {
            const auto& cell = frame.cells[row][column];
            const QRectF rect = columnRect(column, rowTop, rowHeight);
            const QPainterPath shape = continuousRoundedRect(rect, 4);
            painter.fillPath(shape, color(PaletteColor::contrast, 0.04));
            if (cell.fill > 0) {
                painter.fillPath(shape, color(PaletteColor::accent, (cell.active ? 1.0 : 0.55) * cell.fill));
            }
            if (cell.outline > 0) {
                const qreal inset = cell.outline / 2;
                painter.setPen(QPen(color(PaletteColor::accent), cell.outline));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(
                    continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 4 - inset));
            }
        }
    }

    // "Session started", popping in at the top.
    if (frame.pillOpacity > 0) {
        const QString text = localized(QStringLiteral("Session started"));
        const QFont font = systemFont(12, QFont::DemiBold);
        const qreal pillWidth = 12 + 11 + 6 + textWidth(font, text) + 12;
        const QRectF pill((TourStage::stageWidth - pillWidth) / 2, 8, pillWidth, 28);
        painter.save();
        scaleAbout(painter, pill.center(), frame.pillScale);
        painter.setOpacity(frame.opacity * frame.pillOpacity);
        fillWithBorder(painter, pill, 14, color(PaletteColor::raised), color(PaletteColor::accent, 0.6));
        // The symbol leads; mirrored within the pill in a right-to-left layout.
        const auto inPill = [&](const QRectF& rect) {
            return rightToLeft
                       ? rect.translated(pill.left() + pill.right() - 2 * rect.left() - rect.width(), 0)
                       : rect;
        };
        const QRectF symbol = inPill(QRectF(pill.left() + 12, pill.center().y() - 5.5, 11, 11));
        const QRectF label =
            inPill(QRectF(pill.left() + 12 + 11 + 6, pill.top(), textWidth(font, text) + 1, 28));
        drawSymbol(painter, QStringLiteral("timer"), symbol.center(), 11, color(PaletteColor::accent));
        drawLine(painter, label, Qt::AlignCenter, text, font, color(PaletteColor::ink));
        painter.restore();
    }
}

} // namespace halvenmoor
