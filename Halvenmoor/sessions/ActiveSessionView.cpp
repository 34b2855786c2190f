#include "Halvenmoor/sessions/ActiveSessionView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/sessions/FirmExitSheet.h"
#include "Halvenmoor/sessions/HoldToEndButton.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/sessions/SessionRing.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Chip.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

Chip::Tone toneOf(Tier tier) {
    switch (tier) {
    case Tier::gentle:
        return Chip::Tone::neutral;
    case Tier::firm:
        return Chip::Tone::accent;
    case Tier::locked:
        return Chip::Tone::warn;
    }
    return Chip::Tone::neutral;
}

QHBoxLayout* centredRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

} // namespace

ActiveSessionView::ActiveSessionView(SessionViewServices services, NowViewModel& model, Session session,
                                     QWidget* parent)
    : QWidget(parent), services_(std::move(services)), model_(model), session_(std::move(session)) {
    setMaximumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* header = centredRow(column);
    auto* name =
        new NameLabel(QString::fromStdString(session_.blockName), fonts::headline(), PaletteColor::ink);
    name->setMaximumLines(3);
    header->addWidget(name);
    header->addWidget(new Chip(tierName(session_.tier), toneOf(session_.tier)));
    header->addStretch(1);

    ring_ = new SessionRing(220);
    auto* ringRow = centredRow(column);
    ringRow->addWidget(ring_);
    ringRow->addStretch(1);

    warning_ = new TextLabel(QString(), fonts::body(), PaletteColor::warning);
    warning_->setWordWrap(true);
    warning_->setAlignment(Qt::AlignCenter);
    column->addWidget(warning_);

    auto* blocked = new QVBoxLayout;
    blocked->setSpacing(8);
    blockedCount_ = new TextLabel(QString(), fonts::caption(), PaletteColor::inkMuted);
    blockedCount_->setAlignment(Qt::AlignCenter);
    blocked->addWidget(blockedCount_);
    blockedChips_ = new QWidget;
    new QHBoxLayout(blockedChips_);
    blocked->addWidget(blockedChips_, 0, Qt::AlignHCenter);
    column->addLayout(blocked);

    switch (session_.tier) {
    case Tier::gentle: {
        hold_ = new HoldToEndButton(30, [this] { model_.requestEnd(); });
        hold_->setMaximumWidth(320);
        column->addWidget(hold_, 0, Qt::AlignHCenter);
        break;
    }
    case Tier::firm:
        // Built again when a waiting end starts or is withdrawn; the rest,
        // and an open exit sheet, stay.
        firmControls_ = new QWidget;
        column->addWidget(firmControls_);
        buildFirmControls();
        break;
    case Tier::locked: {
        auto* ends = new TextLabel(localized(QStringLiteral("Ends at %@. There is no early exit."),
                                             {formattedTime(session_.endsAt)}),
                                   fonts::caption(), PaletteColor::inkFaint);
        ends->setAlignment(Qt::AlignCenter);
        column->addWidget(ends);
        break;
    }
    }

    error_ = new TextLabel(QString(), fonts::caption(), PaletteColor::danger);
    error_->setAlignment(Qt::AlignCenter);
    column->addWidget(error_);

    connect(&model_, &NowViewModel::changed, this, &ActiveSessionView::modelChanged);
    refresh();
    modelChanged();
}

void ActiveSessionView::buildFirmControls() {
    delete firmControls_->layout();
    for (QWidget* old : firmControls_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    countdown_ = nullptr;
    auto* column = new QVBoxLayout(firmControls_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    if (!session_.pendingEnd) {
        row->addWidget(new SheetButton(localized(QStringLiteral("End early…")), false, true,
                                       [this] { model_.requestEnd(); }));
    } else {
        countdown_ = new TextLabel(QString(), monospacedDigitFont(14), PaletteColor::inkMuted);
        countdown_->setAlignment(Qt::AlignCenter);
        column->addWidget(countdown_);
        row->addWidget(new SheetButton(localized(QStringLiteral("Type the code instead…")), false, true,
                                       [this] { model_.requestEnd(); }));
        row->addWidget(new SheetButton(localized(QStringLiteral("Keep going")), true, true,
                                       [this] { model_.cancelPendingEnd(); }));
    }
    row->addStretch(1);
    column->addLayout(row);
}

void ActiveSessionView::refresh() {
    const Date now = services_.now();
    const auto& running = services_.state().activeSession;
    if (running && running->id == session_.id && running->pendingEnd != session_.pendingEnd) {
        session_.pendingEnd = running->pendingEnd;
        if (firmControls_) {
            buildFirmControls();
        }
    }
    const double total = session_.endsAt - session_.startedAt;
    const double remaining = std::max(0.0, session_.endsAt - now);
    ring_->setValues(total > 0 ? 1 - remaining / total : 0, remaining, total);
    if (countdown_ && session_.pendingEnd) {
        countdown_->setText(localized(QStringLiteral("Ending in %@"),
                                      {formatClock(std::max(0.0, session_.pendingEnd->endsAt - now))}));
    }

    const QString warning = services_.browserWarning().value_or(QString());
    warning_->setText(warning);
    warning_->setVisible(!warning.isEmpty());

    const auto& recent = services_.state().recentBlocked;
    QStringList newest;
    for (auto it = recent.rbegin(); it != recent.rend() && newest.size() < 3; ++it) {
        newest << blockedItemDisplayName(QString::fromStdString(it->identifier));
    }
    const QString key = QString::number(recent.size()) + u'\n' + newest.join(u'\n');
    if (key == blockedKey_) {
        return;
    }
    blockedKey_ = key;
    blockedCount_->setText(
        localized(QStringLiteral("Blocked so far · %lld"), {static_cast<qint64>(recent.size())}));
    auto* row = static_cast<QHBoxLayout*>(blockedChips_->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const QString& name : newest) {
        row->addWidget(new Chip(name, Chip::Tone::neutral));
    }
    blockedChips_->setVisible(!newest.isEmpty());
}

void ActiveSessionView::modelChanged() {
    error_->setText(model_.error().value_or(QString()));
    error_->setVisible(model_.error().has_value());
    const bool firmChallenge = session_.tier == Tier::firm && model_.challenge() &&
                               std::holds_alternative<EndChallenge::Firm>(model_.challenge()->value);
    if (firmChallenge && !sheet_) {
        sheet_ = new FirmExitSheet(services_, model_, session_.challenge, this);
        sheet_->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet_, &QDialog::finished, this, [this] { model_.setChallenge(std::nullopt); });
        sheet_->open();
    } else if (!model_.challenge() && sheet_) {
        sheet_->close();
    }
}

} // namespace halvenmoor
