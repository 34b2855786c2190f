#include "Halvenmoor/sessions/HomeView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Card.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/Shield.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// The accent tile that leads to the Sessions section.
class SessionTile : public QAbstractButton {
  public:
    explicit SessionTile(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setFixedSize(140, 140);
        setCursor(Qt::PointingHandCursor);
    }
    void setRunning(bool running) {
        running_ = running;
        setAccessibleName(text());
        update();
    }
    QString text() const {
        return localized(running_ ? QStringLiteral("VIEW\nSESSION") : QStringLiteral("START A\nSESSION"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, color(PaletteColor::accent));
        const QFont font = systemFont(15, QFont::Black);
        const QFontMetricsF metrics(font);
        const qreal textHeight = metrics.height() * 2;
        const qreal top = (height() - (40 + 12 + textHeight)) / 2;
        const QPixmap icon = symbolPixmap(running_ ? QStringLiteral("timer") : QStringLiteral("bolt.fill"),
                                          QSizeF(40, 40), Qt::white, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - 40) / 2.0, top), icon);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Down to the tile's edge: Arabic lines stand taller than the font's height.
        painter.drawText(QRectF(0, top + 52, width(), height() - top - 52), Qt::AlignHCenter | Qt::AlignTop,
                         text());
    }

  private:
    bool running_ = false;
};

bool noTracking() {
    return AppLanguage::snapshot() == AppLanguage::Choice::arabic;
}

} // namespace

HomeView::HomeView(HomeServices services, QWidget* browserCard, QWidget* insights, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    QVBoxLayout* column = fillWithScrollingPage(this, 32, 32).column;

    // The status card.
    auto* status = new QWidget;
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(32);
    shield_ = new Shield(120, false);
    statusRow->addWidget(shield_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(8);
    caption_ = new TextLabel(QString(), fonts::caption(), PaletteColor::inkMuted);
    status_ = new TextLabel(QString(), fonts::hero(), PaletteColor::ink);
    line_ = new TextLabel(QString(), fonts::body(), PaletteColor::inkMuted);
    line_->setWordWrap(true);
    words->addStretch(1);
    words->addWidget(caption_);
    words->addWidget(status_);
    words->addWidget(line_);
    words->addStretch(1);
    statusRow->addLayout(words, 1);
    auto* tile = new SessionTile;
    tile_ = tile;
    connect(tile, &QAbstractButton::clicked, this, [this] {
        if (services_.openSessions) {
            services_.openSessions();
        }
    });
    statusRow->addWidget(tile, 0, Qt::AlignVCenter);
    column->addWidget(new Card(32, status));

    // The active list beside the side column.
    auto* below = new QHBoxLayout;
    below->setSpacing(24);
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(12);
    heading_ = new DisplayText(QString());
    listColumn->addWidget(heading_);
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    listColumn->addLayout(list_);
    listColumn->addStretch(1);
    below->addLayout(listColumn, 1);
    auto* side = new QVBoxLayout;
    side->setSpacing(24);
    if (browserCard) {
        browserCard->setFixedWidth(290);
        side->addWidget(browserCard);
    }
    if (insights) {
        insights->setFixedWidth(290);
        side->addWidget(insights);
    }
    side->addStretch(1);
    below->addLayout(side);
    column->addLayout(below);
    column->addStretch(1);

    // The list's colours are fixed when it is built: build it again.
    followLookAndLanguage(this, [this] {
        shownLines_.reset();
        refresh();
    });
}

HomeView::Active HomeView::entry(const Block& block) const {
    QString detail = localized(QStringLiteral("Blocked at all times"));
    if (block.isSafeSearchOnly()) {
        detail = localized(QStringLiteral("Always on"));
    }
    if (block.lock.kind() == BlockLock::Kind::location) {
        detail = localized(QStringLiteral("Blocked at this location"));
    }
    if (websitesExposed() && block.blocksSites()) {
        detail = localized(QStringLiteral("Not blocking websites"));
    }
    if (block.lock.kind() != BlockLock::Kind::none) {
        detail += QStringLiteral(" · ") + services_.lockKindName(block.lock);
    }
    return {block.id, QString::fromStdString(block.name), QString::fromStdString(block.icon), detail,
            services_.locks != nullptr && services_.locks->isBlockLocked(block)};
}

std::vector<HomeView::Active> HomeView::active() const {
    std::vector<Active> lines;
    const DaemonState& state = services_.state();
    const auto& session = state.activeSession;
    if (session) {
        const auto block = services_.block(session->blockID);
        lines.push_back({session->id, QString::fromStdString(session->blockName),
                         block ? QString::fromStdString(block->icon) : QStringLiteral("lock"),
                         localized(QStringLiteral("Until %@ · %@"),
                                   {formattedTime(session->endsAt), tierName(session->tier)}),
                         true});
    }
    for (const Block& block : services_.blocks()) {
        // The session's block is the session's line: one block, one line.
        if (session && block.id == session->blockID) {
            continue;
        }
        if (services_.locks != nullptr ? services_.locks->isBlockEnforced(block) : block.isEnabled) {
            lines.push_back(entry(block));
        }
    }
    return lines;
}

bool HomeView::websitesExposed() const {
    return services_.locks != nullptr && services_.locks->websitesExposed();
}

bool HomeView::shieldActive() const {
    return !active().empty() && !websitesExposed();
}

QString HomeView::statusWord() const {
    if (active().empty()) {
        return localized(QStringLiteral("IDLE"));
    }
    return websitesExposed() ? localized(QStringLiteral("NOT PROTECTED"))
                             : localized(QStringLiteral("FOCUS ACTIVE"));
}

QString HomeView::statusLine() const {
    if (const auto warning = services_.browserWarning()) {
        return *warning;
    }
    const auto count = static_cast<qint64>(active().size());
    return count == 0 ? localized(QStringLiteral("No blocks running"))
                      : localized(QStringLiteral("%lld blocks running"), {count});
}

void HomeView::refresh() {
    const auto lines = active();
    shield_->setActive(!lines.empty() && !websitesExposed());
    heading_->setTitle(localized(QStringLiteral("Active Blocks")));
    caption_->setText(localized(QStringLiteral("CURRENT STATUS")));
    QFont captionFont = fonts::caption();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, noTracking() ? 0 : 1);
    caption_->setFont(captionFont);
    QFont statusFont = fonts::hero();
    statusFont.setLetterSpacing(QFont::AbsoluteSpacing, noTracking() ? 0 : -1);
    status_->setFont(statusFont);
    status_->setText(statusWord());
    const bool warned = services_.browserWarning().has_value();
    line_->setText(statusLine());
    line_->setColor(warned ? PaletteColor::warning : PaletteColor::inkMuted);
    static_cast<SessionTile*>(tile_)->setRunning(services_.state().activeSession.has_value());
    if (shownLines_ != lines) {
        shownLines_ = lines;
        rebuildList(lines);
    }
}

void HomeView::rebuildList(const std::vector<Active>& lines) {
    if (listPage_) {
        listPage_->hide();
        listPage_->deleteLater();
    }
    listPage_ = new QWidget;
    auto* column = new QVBoxLayout(listPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (lines.empty()) {
        column->addWidget(new TextLabel(localized(QStringLiteral("Turn on a block or start a session.")),
                                        fonts::body(), PaletteColor::inkMuted));
    }
    for (const Active& line : lines) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("activeRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(
            QStringLiteral("#activeRow { background: %1; border: 1px solid %2; border-radius: 6px; }")
                .arg(color(PaletteColor::raised).name(), color(PaletteColor::accent).name()));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(16);
        if (services_.blockIcon) {
            layout->addWidget(services_.blockIcon(line.icon, 46));
        }
        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        auto* name = new NameLabel(line.name, systemFont(15, QFont::Bold), PaletteColor::ink);
        name->setMaximumLines(3);
        words->addWidget(name);
        words->addWidget(new TextLabel(line.detail, fonts::body(), PaletteColor::inkMuted));
        layout->addLayout(words, 1);
        if (line.locked) {
            auto* lock = new QLabel;
            lock->setPixmap(symbolPixmap(QStringLiteral("lock"), QSizeF(16, 16), color(PaletteColor::accent),
                                         devicePixelRatioF()));
            layout->addWidget(lock);
        }
        column->addWidget(row);
    }
    list_->addWidget(listPage_);
}

} // namespace halvenmoor
