#include "Halvenmoor/shell/MenuBarPanel.h"

#include <algorithm>
#include <array>

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/shell/TerminationHandler.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/ReadOrEmpty.h"

namespace halvenmoor {

namespace {

struct DurationOption {
    qint64 amount;
    bool hours;
    double seconds;
};

constexpr std::array<DurationOption, 4> durationOptions{
    DurationOption{25, false, 1500}, DurationOption{50, false, 3000}, DurationOption{90, false, 5400},
    DurationOption{2, true, 7200}};

QStringList durationTitles() {
    QStringList titles;
    for (const DurationOption& option : durationOptions) {
        titles << localized(option.hours ? QStringLiteral("%lldh") : QStringLiteral("%lldm"),
                            {option.amount});
    }
    return titles;
}

QStringList tierTitles() {
    return {tierName(Tier::gentle), tierName(Tier::firm)};
}

// A line in the palette's line colour.
class Divider : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        followLookAndLanguage(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), color(PaletteColor::line));
    }
};

} // namespace

bool quickStartEnabled(bool isBusy, bool anyBrowserConnected, const Block* selected) {
    return !isBusy && anyBrowserConnected && selected != nullptr && !selected->isEmpty();
}

std::optional<MenuBarStatus> menuBarStatusLine(const MenuBarBrowsers& browsers, bool sessionRuns,
                                               const Block* selected) {
    if (browsers.warning && !browsers.warning->isEmpty()) {
        return MenuBarStatus{*browsers.warning, true};
    }
    if (!sessionRuns && browsers.checked && !browsers.anyConnected) {
        return MenuBarStatus{localized(QStringLiteral("Connect a browser in Halven Moor to start.")), false};
    }
    if (!sessionRuns && selected != nullptr && selected->isEmpty()) {
        return MenuBarStatus{localized(QStringLiteral("This block is empty.")), false};
    }
    return std::nullopt;
}

MenuBarPanel::MenuBarPanel(QWidget* parent) : QWidget(parent) {
    setFixedWidth(280);
    build();
    followLookAndLanguage(this, [this] { refresh(); });
}

void MenuBarPanel::fitToContent() {
    // What changed while the panel was hidden is laid out now, not later.
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    adjustSize();
    // Text that wraps at the panel's fixed width needs more height than the
    // panel's size hint gives, or the rows below it are squeezed.
    QSize size = this->size().expandedTo(minimumSize());
    if (hasHeightForWidth()) {
        size.setHeight(std::max(size.height(), heightForWidth(size.width())));
    }
    resize(size);
}

void MenuBarPanel::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    bannerHolder_ = new QVBoxLayout;
    bannerHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bannerHolder_);
    opensHolder_ = new QVBoxLayout;
    opensHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(opensHolder_);

    // The running session.
    sessionBox_ = new QWidget(this);
    auto* sessionRow = new QHBoxLayout(sessionBox_);
    sessionRow->setContentsMargins(0, 0, 0, 0);
    sessionRow->setSpacing(12);
    sessionRow->addStretch(1);
    ringHolder_ = new QHBoxLayout;
    ringHolder_->setContentsMargins(0, 0, 0, 0);
    sessionRow->addLayout(ringHolder_);
    auto* sessionColumn = new QVBoxLayout;
    sessionColumn->setSpacing(4);
    QFont nameFont = fonts::body();
    nameFont.setWeight(QFont::DemiBold);
    sessionName_ = new NameLabel(QString(), nameFont, PaletteColor::ink, sessionBox_);
    sessionName_->setMaximumLines(2);
    sessionTier_ = new TextLabel(QString(), fonts::caption(), PaletteColor::inkMuted, sessionBox_);
    sessionEnds_ = new TextLabel(QString(), fonts::caption(), PaletteColor::inkFaint, sessionBox_);
    sessionColumn->addWidget(sessionName_);
    sessionColumn->addWidget(sessionTier_);
    sessionColumn->addWidget(sessionEnds_);
    sessionRow->addLayout(sessionColumn);
    sessionRow->addStretch(1);
    column->addWidget(sessionBox_);

    // The quick start.
    quickBox_ = new QWidget(this);
    auto* quick = new QVBoxLayout(quickBox_);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(12);
    quickTitle_ = new TextLabel(QString(), fonts::caption(), PaletteColor::inkMuted, quickBox_);
    quick->addWidget(quickTitle_);
    blockMenu_ = new QMenu(quickBox_);
    blockField_ = new MenuField(QString(), std::nullopt, blockMenu_, quickBox_);
    quick->addWidget(blockField_);

    std::vector<PillChoice::Option> durations;
    const QStringList durationNames = durationTitles();
    for (std::size_t i = 0; i < durationOptions.size(); ++i) {
        durations.emplace_back(durationNames[static_cast<qsizetype>(i)], durationOptions[i].seconds);
    }
    durations_ = new PillChoice(std::move(durations), QVariant(duration_), quickBox_);
    connect(durations_, &PillChoice::selectionChanged, this,
            [this](const QVariant& value) { duration_ = value.toDouble(); });
    quick->addWidget(durations_);

    const QStringList tierNames = tierTitles();
    tiers_ = new PillChoice({{tierNames[0], QVariant(static_cast<int>(Tier::gentle))},
                             {tierNames[1], QVariant(static_cast<int>(Tier::firm))}},
                            QVariant(static_cast<int>(tier_)), quickBox_);
    connect(tiers_, &PillChoice::selectionChanged, this,
            [this](const QVariant& value) { tier_ = static_cast<Tier>(value.toInt()); });
    quick->addWidget(tiers_);

    errorLabel_ = new TextLabel(QString(), fonts::caption(), PaletteColor::danger, quickBox_);
    errorLabel_->setWordWrap(true);
    quick->addWidget(errorLabel_);
    startButton_ = new PrimaryButton(
        QString(), false, [this] { start(); }, quickBox_);
    quick->addWidget(startButton_);
    column->addWidget(quickBox_);

    status_ = new TextLabel(QString(), fonts::caption(), PaletteColor::inkMuted, this);
    status_->setWordWrap(true);
    column->addWidget(status_);

    column->addWidget(new Divider(this));
    openButton_ = new PlainButton(QString(), fonts::body(), PaletteColor::inkMuted, this);
    connect(openButton_, &QAbstractButton::clicked, this, &MenuBarPanel::openMainWindowRequested);
    column->addWidget(openButton_, 0, Qt::AlignLeading);
    quitAction_ = addQuitAction(this);
    quitButton_ = new PlainButton(QString(), fonts::body(), PaletteColor::inkMuted, this);
    connect(quitButton_, &QAbstractButton::clicked, quitAction_, &QAction::trigger);
    column->addWidget(quitButton_, 0, Qt::AlignLeading);
}

void MenuBarPanel::place(QBoxLayout* holder, QPointer<QWidget>& slot, QWidget* widget) {
    if (slot != nullptr && slot != widget) {
        slot->deleteLater();
    }
    slot = widget;
    if (widget != nullptr) {
        holder->addWidget(widget);
    }
}

void MenuBarPanel::setClosingBanner(QWidget* banner) {
    place(bannerHolder_, banner_, banner);
}

void MenuBarPanel::setOpensList(QWidget* list) {
    place(opensHolder_, opens_, list);
}

void MenuBarPanel::setSessionRing(QWidget* ring) {
    place(ringHolder_, ring_, ring);
}

void MenuBarPanel::setSession(const std::optional<Session>& session) {
    session_ = session;
    refresh();
}

void MenuBarPanel::setBlocks(std::function<const std::vector<Block>&()> blocks) {
    blocks_ = std::move(blocks);
    blocksChanged();
}

void MenuBarPanel::blocksChanged() {
    rebuildBlockMenu();
    refresh();
}

const std::vector<Block>& MenuBarPanel::blocks() const {
    return readOrEmpty(blocks_);
}

void MenuBarPanel::setBrowsers(const MenuBarBrowsers& browsers) {
    browsers_ = browsers;
    refresh();
}

void MenuBarPanel::setBlockIcons(BlockIcons icons) {
    icons_ = std::move(icons);
    rebuildBlockMenu();
    refresh();
}

void MenuBarPanel::selectBlock(const std::optional<Uuid>& id) {
    selectedBlockID_ = id;
    refresh();
}

const Block* MenuBarPanel::selectedBlock() const {
    if (!selectedBlockID_) {
        return nullptr;
    }
    for (const Block& block : blocks()) {
        if (block.id == *selectedBlockID_) {
            return &block;
        }
    }
    return nullptr;
}

bool MenuBarPanel::canStart() const {
    return quickStartEnabled(busy_, browsers_.anyConnected, selectedBlock());
}

void MenuBarPanel::start() {
    if (!canStart() || !start_) {
        return;
    }
    busy_ = true;
    refresh();
    const QuickStart request{*selectedBlockID_, duration_, tier_};
    QPointer<MenuBarPanel> self(this);
    start_(request, [self](std::optional<LocalizedText> error) {
        if (self == nullptr) {
            return;
        }
        self->error_ = std::move(error);
        self->busy_ = false;
        self->refresh();
    });
}

QString MenuBarPanel::statusText() const {
    return status_->isHidden() ? QString() : status_->text();
}

void MenuBarPanel::rebuildBlockMenu() {
    blockMenu_->clear();
    for (const Block& block : blocks()) {
        const QString name = QString::fromStdString(block.name);
        QAction* action = blockMenu_->addAction(name);
        if (icons_) {
            action->setIcon(icons_(QString::fromStdString(block.icon)));
        }
        connect(action, &QAction::triggered, this, [this, id = block.id] { selectBlock(id); });
    }
}

void MenuBarPanel::refresh() {
    const Block* selected = selectedBlock();
    const bool running = session_.has_value();

    sessionBox_->setVisible(running);
    quickBox_->setVisible(!running);
    if (running) {
        sessionName_->setText(QString::fromStdString(session_->blockName));
        sessionTier_->setText(tierName(session_->tier));
        sessionEnds_->setText(localized(QStringLiteral("Ends %@"), {formattedTime(session_->endsAt)}));
    }

    quickTitle_->setText(localized(QStringLiteral("Quick start")));
    blockField_->setTitle(selected != nullptr ? QString::fromStdString(selected->name)
                                              : localized(QStringLiteral("Choose a block")));
    if (selected != nullptr) {
        blockField_->setIcon(icons_ ? icons_(QString::fromStdString(selected->icon)) : QIcon());
    } else {
        blockField_->setIcon(std::nullopt);
    }
    durations_->setTitles(durationTitles());
    durations_->setSelection(QVariant(duration_));
    tiers_->setTitles(tierTitles());
    tiers_->setSelection(QVariant(static_cast<int>(tier_)));
    errorLabel_->setText(error_ ? error_->text() : QString());
    errorLabel_->setVisible(error_.has_value());
    startButton_->setText(localized(QStringLiteral("Start")));
    startButton_->setAccessibleName(startButton_->text());
    startButton_->setEnabled(canStart());

    const auto status = menuBarStatusLine(browsers_, running, selected);
    if (status) {
        status_->setText(status->text);
        status_->setColor(status->isWarning ? PaletteColor::warning : PaletteColor::inkMuted);
    }
    status_->setVisible(status.has_value());

    openButton_->setTitle(localized(QStringLiteral("Open Halven Moor")));
    quitButton_->setTitle(localized(QStringLiteral("Quit Halven Moor")));
    update();
}

void MenuBarPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!selectedBlockID_ && !blocks().empty()) {
        selectBlock(blocks().front().id);
    }
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::canvas));
}

} // namespace halvenmoor
