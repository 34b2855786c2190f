#include "Halvenmoor/sessions/NowView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/sessions/ActiveSessionView.h"
#include "Halvenmoor/sessions/IdleSessionCard.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Chip.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

NowView::NowView(SessionViewServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), model_(new NowViewModel(services_.session, this)) {
    column_ = fillWithScrollingPage(this, 32, 24).column;
    connect(model_, &NowViewModel::changed, this, [this] {
        if (idle_) {
            idle_->refresh();
        }
    });
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] {
        shownSession_.reset();
        refresh();
    });
    refresh();
}

void NowView::refresh() {
    const DaemonState& state = services_.state();
    std::optional<Uuid> session;
    if (state.activeSession) {
        session = state.activeSession->id;
    }
    if (!shownSession_ || *shownSession_ != session ||
        (!session && state.recentRecords.size() != shownRecords_)) {
        shownSession_ = session;
        shownRecords_ = state.recentRecords.size();
        rebuild();
        return;
    }
    if (active_) {
        active_->refresh();
    } else if (idle_) {
        idle_->refresh();
    }
}

void NowView::rebuild() {
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    active_ = nullptr;
    idle_ = nullptr;
    page_ = new QWidget;
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    const DaemonState& state = services_.state();
    if (state.activeSession) {
        column->addSpacing(32);
        active_ = new ActiveSessionView(services_, *model_, *state.activeSession);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(active_, 4);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        column->addWidget(new DisplayText(localized(QStringLiteral("Start a session"))));
        idle_ = new IdleSessionCard(services_, *model_);
        idle_->setMaximumWidth(640);
        column->addWidget(idle_);
        if (!state.recentRecords.empty()) {
            column->addWidget(recentList());
        }
    }
    column->addStretch(1);
    column_->addWidget(page_);
}

QWidget* NowView::recentList() {
    auto* list = new QWidget;
    list->setMaximumWidth(640);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new TextLabel(localized(QStringLiteral("Recent")), systemFont(13, QFont::DemiBold),
                                    PaletteColor::inkMuted));
    const auto& records = services_.state().recentRecords;
    int shown = 0;
    for (auto it = records.rbegin(); it != records.rend() && shown < 3; ++it, ++shown) {
        auto* row = new QHBoxLayout;
        row->addWidget(
            new NameLabel(QString::fromStdString(it->blockName), fonts::body(), PaletteColor::ink));
        row->addWidget(new Chip(tierName(it->tier), Chip::Tone::neutral));
        row->addStretch(1);
        row->addWidget(new TextLabel(formatDuration(it->endedAt - it->startedAt), fonts::caption(),
                                     PaletteColor::inkFaint));
        if (it->endedEarly) {
            row->addWidget(new TextLabel(localized(QStringLiteral("ended early")), fonts::caption(),
                                         PaletteColor::inkFaint));
        }
        column->addLayout(row);
    }
    return list;
}

} // namespace halvenmoor
