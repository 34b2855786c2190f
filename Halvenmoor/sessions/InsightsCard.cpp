#include "Halvenmoor/sessions/InsightsCard.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/sessions/DayTurns.h"
#include "Halvenmoor/sessions/ObservableHistoryStore.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/model/Streaks.h"
#include "HalvenmoorCore/model/WeekFigures.h"

namespace halvenmoor {

namespace {

// Very short weekday names in the app language, in the calendar's week order.
std::array<QString, 7> weekdayLabels(int firstWeekday) {
    std::array<QString, 7> labels;
    const auto order = WeekFigures::weekdayOrder(firstWeekday);
    for (std::size_t i = 0; i < 7; ++i) {
        labels[i] = veryShortWeekdayName(order[i]);
    }
    return labels;
}

QWidget* figureRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addWidget(new TextLabel(label, systemFont(13), PaletteColor::inkMuted));
    layout->addStretch(1);
    layout->addWidget(new TextLabel(value, systemFont(13, QFont::Medium), PaletteColor::ink));
    return row;
}

QWidget* header() {
    auto* box = new QWidget;
    // 26 points high, taller when the language's lines are.
    box->setMinimumHeight(26);
    box->setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(QStringLiteral("lightbulb"), QSizeF(13, 13), color(PaletteColor::ink), 2));
    layout->addWidget(icon);
    layout->addWidget(new TextLabel(localized(QStringLiteral("This week")), systemFont(12.5, QFont::Medium),
                                    PaletteColor::ink));
    auto* outer = new QWidget;
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box);
    row->addStretch(1);
    box->setObjectName(QStringLiteral("insightsHeader"));
    box->setStyleSheet(QStringLiteral("#insightsHeader { background: %1; border-radius: 9px; }")
                           .arg(color(PaletteColor::contrast, 0.08).name(QColor::HexArgb)));
    box->setAttribute(Qt::WA_StyledBackground, true);
    return outer;
}

} // namespace

WeekBars::WeekBars(std::array<double, 7> seconds, std::array<QString, 7> labels, QWidget* parent)
    : QWidget(parent), seconds_(seconds), labels_(std::move(labels)) {
    setFixedHeight(sizeHint().height());
    setAccessibleName(QString());
}

void WeekBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double largest = *std::max_element(seconds_.begin(), seconds_.end());
    const std::size_t first =
        static_cast<std::size_t>(std::max_element(seconds_.begin(), seconds_.end()) - seconds_.begin());
    const double scale = std::max(1.0, largest);
    const qreal gap = 6;
    const qreal barWidth = (width() - gap * 6) / 7;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    painter.setFont(systemFont(11));
    for (std::size_t i = 0; i < 7; ++i) {
        const qreal height = std::max(seconds_[i] * 52 / scale, 8.0);
        const std::size_t slot = rightToLeft ? 6 - i : i;
        const qreal x = static_cast<qreal>(slot) * (barWidth + gap);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, 52 - height, barWidth, height), 5, 5);
        const qreal opacity = seconds_[i] > 0 ? (i == first ? 1.0 : 0.28) : 0.1;
        painter.fillPath(bar, color(PaletteColor::accent, opacity));
        painter.setPen(color(PaletteColor::inkMuted));
        painter.drawText(QRectF(x, 57, barWidth, 14), Qt::AlignCenter, labels_[i]);
    }
}

InsightsCard::InsightsCard(ObservableHistoryStore& history, std::function<Date()> now, const Clock& clock,
                           Calendar calendar, QWidget* parent)
    : QWidget(parent), history_(history), now_(std::move(now)), clock_(clock), calendar_(std::move(calendar)),
      column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(0);
    connect(&history_, &ObservableHistoryStore::recordsChanged, this, &InsightsCard::refresh);
    new DayTurns(this, clock_, calendar_, [this] { refresh(); });
    // Its colours are fixed when it is built: build it again on a new look.
    followLookAndLanguage(this, [this] { refresh(); });
}

void InsightsCard::refresh() {
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = new QWidget;
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    const auto& records = history_.records();
    const Date now = now_();
    const auto labels = weekdayLabels(calendar_.firstWeekday());
    if (records.empty()) {
        column->addSpacing(16);
        column->addWidget(new TextLabel(localized(QStringLiteral("Your week shows up here")),
                                        systemFont(20, QFont::Medium), PaletteColor::ink));
        column->addSpacing(8);
        auto* note =
            new TextLabel(localized(QStringLiteral("Hours focused, sessions kept and your streak. Counted "
                                                   "on this Mac, never sent anywhere.")),
                          systemFont(13), PaletteColor::inkMuted);
        note->setWordWrap(true);
        column->addWidget(note);
        column->addSpacing(8);
        column->addWidget(new WeekBars({}, labels));
        total_.clear();
        comparison_.clear();
        kept_.clear();
    } else {
        const double thisWeek = Streaks::focusedSeconds(records, calendar_, now);
        const double lastWeek = WeekFigures::lastWeekSeconds(records, calendar_, now);
        total_ = formatDuration(thisWeek);
        const auto comparison = WeekFigures::compare(thisWeek, lastWeek);
        switch (comparison.kind) {
        case WeekFigures::Comparison::Kind::same:
            comparison_ = localized(QStringLiteral("Same as last week"));
            break;
        case WeekFigures::Comparison::Kind::more:
            comparison_ =
                localized(QStringLiteral("%@ more than last week"), {formatDuration(comparison.seconds)});
            break;
        case WeekFigures::Comparison::Kind::less:
            comparison_ =
                localized(QStringLiteral("%@ less than last week"), {formatDuration(comparison.seconds)});
            break;
        }
        const auto week = WeekFigures::weekRecords(records, calendar_, now);
        kept_ = localized(QStringLiteral("%lld of %lld"),
                          {WeekFigures::keptCount(week), static_cast<qint64>(week.size())});
        column->addSpacing(14);
        auto* total = new TextLabel(total_, systemFont(36), PaletteColor::ink);
        column->addWidget(total);
        column->addSpacing(4);
        column->addWidget(new TextLabel(comparison_, systemFont(12.5), PaletteColor::inkMuted));
        column->addSpacing(14);
        column->addWidget(new WeekBars(WeekFigures::dailySeconds(records, calendar_, now), labels));
        column->addSpacing(12);
        column->addWidget(figureRow(localized(QStringLiteral("Sessions kept")), kept_));
        column->addWidget(figureRow(localized(QStringLiteral("Current streak")),
                                    localized(QStringLiteral("%lld days"),
                                              {Streaks::currentStreak(records, calendar_, clock_.now())})));
    }
    // Wrapped lines may ask for more height than they take: the rest goes below.
    column->addStretch(1);
    column_->addWidget(page_);
}

void InsightsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, color(PaletteColor::accent, 0.07));
    gradient.setColorAt(1, color(PaletteColor::accent, 0.17));
    painter.fillPath(shape, gradient);
}

} // namespace halvenmoor
