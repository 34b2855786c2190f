#include "Halvenmoor/schedules/WeekGrid.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/schedules/WeekdayNames.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/HoverText.h"
#include "HalvenmoorCore/support/Calendar.h"

namespace halvenmoor {

namespace {

constexpr qreal blockInset = 2;
constexpr qreal blockRadius = 6;
constexpr qreal minutesPerDay = 1440;

// The hour's label: today at that hour, in the app's locale.
QString hourLabel(int hour) {
    const Calendar calendar = Calendar::current();
    const Date now = Date::now();
    const auto at = calendar.settingTime(now, hour, 0, 0);
    return formattedHour(at.value_or(now));
}

// Minutes since midnight, any stored hour or minute taken as it is.
qreal minutesOf(const HourMinute& time) {
    return static_cast<qreal>(time.hour) * 60 + static_cast<qreal>(time.minute);
}

} // namespace

WeekGrid::WeekGrid(std::function<QString(const Uuid&)> blockName, std::vector<Weekday> days, qreal rowH,
                   QWidget* parent)
    : QWidget(parent), blockName_(std::move(blockName)), days_(std::move(days)), rowH_(rowH) {
    setMouseTracking(false);
    followLookAndLanguage(this, [this] {
        updateGeometry();
        update();
    });
}

void WeekGrid::setSchedules(std::vector<Schedule> schedules) {
    schedules_ = std::move(schedules);
    updateGeometry();
    update();
}

int WeekGrid::contentHeight() const {
    qreal bottom = headerHeight + 24 * rowH_;
    for (const Schedule& schedule : schedules_) {
        if (const auto rect = blockRect(schedule, schedule.weekdays.empty() ? Weekday::monday
                                                                            : *schedule.weekdays.begin())) {
            bottom = std::max(bottom, rect->bottom());
        }
    }
    return static_cast<int>(std::ceil(bottom));
}

QSize WeekGrid::sizeHint() const {
    return {hourColumnWidth + 7 * 90, contentHeight()};
}

QSize WeekGrid::minimumSizeHint() const {
    return {hourColumnWidth + 7 * 40, contentHeight()};
}

QRectF WeekGrid::column(int index) const {
    const qreal width =
        (static_cast<qreal>(this->width()) - hourColumnWidth) / static_cast<qreal>(days_.size());
    const qreal x = hourColumnWidth + width * index;
    // As tall as the widget; the blocks work out their own heights.
    const QRectF rect(x, 0, width, std::max(height(), headerHeight + static_cast<int>(24 * rowH_)));
    if (layoutDirection() == Qt::RightToLeft) {
        return QRectF(this->width() - rect.right(), 0, width, rect.height());
    }
    return rect;
}

std::optional<QRectF> WeekGrid::blockRect(const Schedule& schedule, Weekday day) const {
    const auto at = std::find(days_.begin(), days_.end(), day);
    if (at == days_.end() || !schedule.weekdays.contains(day)) {
        return std::nullopt;
    }
    const QRectF col = column(static_cast<int>(at - days_.begin()));
    const qreal start = minutesOf(schedule.start);
    const qreal end = minutesOf(schedule.end);
    qreal length = std::fmod(end - start + minutesPerDay, minutesPerDay);
    if (!std::isfinite(length) || length < 0) {
        length = 0;
    }
    const qreal height = std::max<qreal>(length, 30) / 60 * rowH_;
    // An hour or minute out of range (only an edited file holds one) is drawn
    // from the top of the day.
    const qreal offset = std::clamp<qreal>(start, 0, minutesPerDay) / 60 * rowH_;
    return QRectF(col.left() + blockInset, headerHeight + offset, col.width() - 2 * blockInset, height);
}

std::optional<std::pair<Weekday, int>> WeekGrid::cellAt(QPointF point) const {
    if (point.y() < headerHeight) {
        return std::nullopt;
    }
    const int hour = static_cast<int>((point.y() - headerHeight) / rowH_);
    if (hour < 0 || hour > 23) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < days_.size(); ++i) {
        if (column(static_cast<int>(i)).contains(point)) {
            return std::make_pair(days_[i], hour);
        }
    }
    return std::nullopt;
}

std::optional<Schedule> WeekGrid::scheduleAt(QPointF point) const {
    for (auto it = schedules_.rbegin(); it != schedules_.rend(); ++it) {
        for (const Weekday day : days_) {
            if (const auto rect = blockRect(*it, day); rect && rect->contains(point)) {
                return *it;
            }
        }
    }
    return std::nullopt;
}

void WeekGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF point = event->position();
    if (const auto schedule = scheduleAt(point)) {
        if (onSelect) {
            onSelect(*schedule);
        }
        return;
    }
    if (const auto cell = cellAt(point); cell && onCreate) {
        onCreate(cell->first, cell->second);
    }
}

std::vector<DrawnText> WeekGrid::blockTexts(const Schedule& schedule, const QRectF& block) const {
    const QRectF inside = block.adjusted(4, 4, -4, -4);
    const QFont nameFont = systemFont(12, QFont::Medium);
    const QFont tierFont = systemFont(9);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF tierMetrics(tierFont);
    std::vector<DrawnText> texts;
    // A block too short for a line shows none rather than half of one.
    if (nameMetrics.height() > inside.height() || inside.width() <= 0) {
        return texts;
    }
    const QRectF name(inside.left(), inside.top(), inside.width(), nameMetrics.height());
    texts.push_back({nameMetrics.elidedText(blockName_(schedule.blockID), Qt::ElideRight, inside.width()),
                     nameFont, name, 1});
    const QString tier = tierName(schedule.tier);
    const QRectF below(inside.left(), name.bottom(), inside.width(), tierMetrics.height());
    if (below.bottom() <= inside.bottom() && tierMetrics.horizontalAdvance(tier) <= inside.width()) {
        texts.push_back({tier, tierFont, below, 1});
    }
    return texts;
}

std::vector<DrawnText> WeekGrid::frameTexts() const {
    std::vector<DrawnText> texts;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int hour = 0; hour < 24; ++hour) {
        texts.push_back({hourLabel(hour), monospacedDigitFont(12, QFont::Medium),
                         QRectF(rtl ? width() - hourColumnWidth + 4 : 0, headerHeight + hour * rowH_,
                                hourColumnWidth - 4, rowH_),
                         1});
    }
    for (std::size_t i = 0; i < days_.size(); ++i) {
        const QRectF col = column(static_cast<int>(i));
        texts.push_back({shortWeekdayName(rawValue(days_[i])), systemFont(12, QFont::Medium),
                         QRectF(col.left(), 0, col.width(), headerHeight), 1});
    }
    return texts;
}

std::vector<DrawnText> WeekGrid::drawnTexts() const {
    std::vector<DrawnText> texts = frameTexts();
    for (const Schedule& schedule : schedules_) {
        for (const Weekday day : days_) {
            if (const auto rect = blockRect(schedule, day)) {
                for (DrawnText& text : blockTexts(schedule, *rect)) {
                    texts.push_back(std::move(text));
                }
            }
        }
    }
    return texts;
}

bool WeekGrid::event(QEvent* event) {
    if (answerHover(*this, event, [this](const QPoint& at) -> std::optional<QString> {
            const auto schedule = scheduleAt(at);
            if (!schedule) {
                return std::nullopt;
            }
            return blockName_(schedule->blockID) + QStringLiteral(" · ") + tierName(schedule->tier);
        })) {
        return true;
    }
    return QWidget::event(event);
}

void WeekGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), color(PaletteColor::canvas));
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    // The hours down the side, in `inkFaint`, at the top of their rows and
    // against the grid; the days across the top, in `inkMuted`, centred.
    for (const DrawnText& text : frameTexts()) {
        const bool hour = text.room.top() >= headerHeight;
        painter.setFont(text.font);
        painter.setPen(color(hour ? PaletteColor::inkFaint : PaletteColor::inkMuted));
        // Alignment follows the painter's direction: trailing is left in Arabic.
        painter.drawText(text.room, hour ? Qt::AlignTop | Qt::AlignTrailing : Qt::AlignCenter, text.text);
    }

    for (std::size_t i = 0; i < days_.size(); ++i) {
        const QRectF col = column(static_cast<int>(i));
        const Weekday day = days_[i];
        for (int hour = 0; hour < 24; ++hour) {
            const QRectF cell(col.left(), headerHeight + hour * rowH_, col.width(), rowH_);
            painter.fillRect(cell, color(PaletteColor::surface));
            painter.fillRect(QRectF(cell.left(), cell.top(), cell.width(), 1), color(PaletteColor::line));
        }
        const qreal edge = rtl ? col.right() - 1 : col.left();
        painter.fillRect(QRectF(edge, 0, 1, col.height()), color(PaletteColor::line));

        for (const Schedule& schedule : schedules_) {
            const auto rect = blockRect(schedule, day);
            if (!rect) {
                continue;
            }
            fillWithBorder(painter, *rect, blockRadius,
                           color(schedule.enabled ? PaletteColor::accentWash : PaletteColor::raised),
                           color(schedule.enabled ? PaletteColor::accent : PaletteColor::line));
            const std::vector<DrawnText> texts = blockTexts(schedule, *rect);
            for (std::size_t line = 0; line < texts.size(); ++line) {
                painter.setFont(texts[line].font);
                painter.setPen(color(line == 0 ? PaletteColor::ink : PaletteColor::inkMuted));
                // The name reads in its own direction, its ellipsis where it ends.
                const int own = line > 0                           ? 0
                                : texts[line].text.isRightToLeft() ? Qt::TextForceRightToLeft
                                                                   : Qt::TextForceLeftToRight;
                painter.drawText(texts[line].room,
                                 static_cast<int>(Qt::AlignAbsolute | Qt::AlignTop |
                                                  (rtl ? Qt::AlignRight : Qt::AlignLeft)) |
                                     own,
                                 texts[line].text);
            }
        }
    }
}

} // namespace halvenmoor
