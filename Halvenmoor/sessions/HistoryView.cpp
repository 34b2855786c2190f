#include "Halvenmoor/sessions/HistoryView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/sessions/DayTurns.h"
#include "Halvenmoor/sessions/ObservableHistoryStore.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Card.h"
#include "Halvenmoor/ui/Chip.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/model/Streaks.h"
#include "HalvenmoorCore/model/WeekFigures.h"

namespace halvenmoor {

namespace {

QWidget* figure(const QString& label, const QString& value) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new TextLabel(label, fonts::caption(), PaletteColor::inkMuted));
    column->addWidget(new TextLabel(value, fonts::headline(), PaletteColor::ink));
    auto* card = new Card(16, content);
    card->setMinimumWidth(160);
    return card;
}

QWidget* recordRow(const SessionRecord& record) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto* time = new TextLabel(formattedTime(record.startedAt), monospacedDigitFont(12, QFont::Medium),
                               PaletteColor::inkFaint);
    time->setFixedWidth(64);
    layout->addWidget(time);
    layout->addWidget(
        new NameLabel(QString::fromStdString(record.blockName), fonts::body(), PaletteColor::ink));
    layout->addWidget(new Chip(tierName(record.tier), Chip::Tone::neutral));
    layout->addStretch(1);
    layout->addWidget(new TextLabel(formatDuration(record.endedAt - record.startedAt), fonts::caption(),
                                    PaletteColor::inkMuted));
    if (record.endedEarly) {
        layout->addWidget(new TextLabel(localized(QStringLiteral("ended early")), fonts::caption(),
                                        PaletteColor::inkFaint));
    }
    return row;
}

} // namespace

HistoryView::HistoryView(ObservableHistoryStore& history, const Clock& clock, Calendar calendar,
                         QWidget* parent)
    : QWidget(parent), history_(history), clock_(clock), calendar_(std::move(calendar)) {
    column_ = fillWithScrollingPage(this, 32).column;
    connect(&history_, &ObservableHistoryStore::recordsChanged, this, &HistoryView::refresh);
    connect(&history_, &ObservableHistoryStore::saveFailedChanged, this, &HistoryView::refresh);
    new DayTurns(this, clock_, calendar_, [this] { refresh(); });
    // Its colours are fixed when it is built: build it again on a new look.
    followLookAndLanguage(this, [this] { refresh(); });
}

void HistoryView::refresh() {
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = new QWidget;
    page_->setMaximumWidth(720);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new DisplayText(localized(QStringLiteral("Statistics"))));
    if (history_.saveFailed()) {
        column->addWidget(new TextLabel(localized(QStringLiteral("Some changes couldn't be saved.")),
                                        fonts::caption(), PaletteColor::warning));
    }

    const auto& records = history_.records();
    const Date now = clock_.now();
    streak_ = localized(QStringLiteral("%lld days"), {Streaks::currentStreak(records, calendar_, now)});
    week_ = formatDuration(Streaks::focusedSeconds(records, calendar_, now));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(16);
    figures->addWidget(figure(localized(QStringLiteral("Current streak")), streak_));
    figures->addWidget(figure(localized(QStringLiteral("Focused this week")), week_));
    figures->addStretch(1);
    column->addLayout(figures);

    if (records.empty()) {
        column->addWidget(new TextLabel(localized(QStringLiteral("No sessions yet.")), fonts::body(),
                                        PaletteColor::inkFaint));
    }
    for (const auto& day : WeekFigures::dayGroups(records, calendar_)) {
        auto* section = new QVBoxLayout;
        section->setSpacing(8);
        section->addWidget(new TextLabel(formattedDate(day.day), fonts::caption(), PaletteColor::inkMuted));
        auto* rows = new QWidget;
        auto* rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        for (std::size_t i = 0; i < day.records.size(); ++i) {
            rowsColumn->addWidget(recordRow(day.records[i]));
            if (i + 1 < day.records.size()) {
                auto* divider = new QFrame;
                divider->setFixedHeight(1);
                divider->setStyleSheet(
                    QStringLiteral("background: %1").arg(color(PaletteColor::line).name()));
                rowsColumn->addWidget(divider);
            }
        }
        section->addWidget(new Card(0, rows));
        column->addLayout(section);
    }
    column->addStretch(1);
    column_->addWidget(page_, 0, Qt::AlignTop);
}

} // namespace halvenmoor
