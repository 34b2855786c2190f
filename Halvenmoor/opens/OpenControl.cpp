#include "Halvenmoor/opens/OpenControl.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

OpenControl::OpenControl(OpenControlServices services, const Block& block, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), block_(block) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    symbol_ = new QLabel(this);
    text_ = new TextLabel(QString(), systemFont(14), PaletteColor::inkFaint, this);
    open_ = new PlainButton(QString(), systemFont(14, QFont::DemiBold), PaletteColor::accent, this);
    close_ = new PlainButton(QString(), systemFont(14, QFont::DemiBold), PaletteColor::accent, this);
    row->addStretch(1);
    row->addWidget(symbol_);
    row->addWidget(text_);
    row->addWidget(open_);
    row->addWidget(close_);
    connect(open_, &QAbstractButton::clicked, this, [this] {
        if (services_.open) {
            services_.open(block_.id);
        }
        refresh();
    });
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (services_.close) {
            services_.close(block_.id);
        }
        refresh();
    });
    followLookAndLanguage(this, [this] { refresh(); });
}

void OpenControl::setBlock(const Block& block) {
    block_ = block;
    refresh();
}

void OpenControl::setSymbolColor(PaletteColor tint) {
    symbol_->setPixmap(
        symbolPixmap(QStringLiteral("hourglass"), QSizeF(14, 14), color(tint), devicePixelRatioF()));
}

void OpenControl::refresh() {
    const Date now = services_.locks != nullptr ? services_.locks->lockTime() : Date::now();
    state_ = services_.state ? services_.state(block_, now) : std::nullopt;
    setVisible(state_.has_value());
    open_->hide();
    close_->hide();
    text_->hide();
    if (!state_) {
        return;
    }
    if (const auto* available = state_->get<OpenState::Available>()) {
        setSymbolColor(PaletteColor::accent);
        open_->setTitle(
            localized(QStringLiteral("Open for %lld min"), {static_cast<long long>(available->minutes)}));
        const QString left =
            localized(QStringLiteral("%lld of %lld left today"),
                      {static_cast<long long>(available->left), static_cast<long long>(available->of)});
        open_->setToolTip(left);
        open_->setAccessibleDescription(left);
        open_->show();
    } else if (const auto* open = state_->get<OpenState::Open>()) {
        setSymbolColor(PaletteColor::warning);
        text_->setFont(monospacedDigitFont(14, QFont::DemiBold));
        text_->setColor(PaletteColor::warning);
        text_->setText(formatClock(open->until - now));
        text_->setAccessibleName(
            localized(QStringLiteral("%@ is open"), {QString::fromStdString(block_.name)}));
        text_->show();
        close_->setTitle(localized(QStringLiteral("Close now")));
        close_->show();
    } else {
        setSymbolColor(PaletteColor::inkFaint);
        text_->setFont(systemFont(14));
        text_->setColor(PaletteColor::inkFaint);
        text_->setText(state_->get<OpenState::Spent>() != nullptr
                           ? localized(QStringLiteral("No opens left today"))
                           : localized(QStringLiteral("Opens pause during a session")));
        text_->show();
    }
}

} // namespace halvenmoor
