#include "Halvenmoor/blocks/BlockEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "Halvenmoor/blocks/AppsTab.h"
#include "Halvenmoor/blocks/BlockIconPicker.h"
#include "Halvenmoor/blocks/BlockOptions.h"
#include "Halvenmoor/blocks/SiteListEditor.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/SheetAlert.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

using Tab = BlockEditorModel::Tab;

// A hairline across the sheet.
class Hairline : public QWidget {
  public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), color(PaletteColor::contrast, 0.07));
    }
};

// The banner's rounded wash.
class BannerPanel : public QWidget {
  public:
    explicit BannerPanel(QWidget* parent) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        fillWithBorder(painter, QRectF(rect()), 10, color(PaletteColor::accentWash), Qt::transparent);
    }
};

// The block's picture as a plain button.
class IconButton : public QAbstractButton {
  public:
    IconButton(BlockIcon* icon, QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(46, 46);
        setCursor(Qt::PointingHandCursor);
        icon->setParent(this);
        icon->move(0, 0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {}
};

// A symbol drawn in a colour at the centre of a plain button.
class SymbolButton : public QAbstractButton {
  public:
    SymbolButton(QString symbol, qreal points, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), points_(points) {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap picture = symbolPixmap(symbol_, QSizeF(points_, points_), color(PaletteColor::inkMuted),
                                             devicePixelRatioF());
        const QPointF corner((width() - points_) / 2, (height() - points_) / 2);
        painter.drawPixmap(corner, picture);
    }

  private:
    QString symbol_;
    qreal points_;
};

QScrollArea* scrolling(QWidget* inside, QWidget* parent) {
    auto* scroll = newScrollArea(parent);
    auto* padded = new QWidget(scroll);
    auto* column = new QVBoxLayout(padded);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(inside);
    scroll->setWidget(padded);
    padded->setAutoFillBackground(false);
    return scroll;
}

} // namespace

EditorTabButton::EditorTabButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setTitle(title);
    setFont(systemFont(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLookAndLanguage(this, [this] { update(); });
}

void EditorTabButton::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
}

void EditorTabButton::setCurrent(bool current) {
    current_ = current;
    setAccessibleDescription(current ? QStringLiteral("selected") : QString());
    update();
}

QSize EditorTabButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2, metrics.height() + 11 + 11 + 3);
}

void EditorTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color(current_ ? PaletteColor::ink : PaletteColor::inkMuted));
    painter.drawText(QRect(0, 0, width(), height() - 3), Qt::AlignCenter, text());
    if (current_) {
        painter.fillRect(QRect(0, height() - 3, width(), 3), color(PaletteColor::accent));
    }
}

BlockEditor::BlockEditor(BlockEditorServices services, Block block, bool isNew, QWidget* parent)
    : QDialog(parent), model_(std::move(services), std::move(block), isNew) {
    setFixedSize(720, 560);
    setWindowModality(Qt::WindowModal);
    auto* sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);

    // The header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 22, 24, 14);
    header->setSpacing(12);
    icon_ = new BlockIcon(QString::fromStdString(model_.block().icon), 46);
    iconButton_ = new IconButton(icon_, this);
    connect(iconButton_, &QAbstractButton::clicked, this, &BlockEditor::pickIcon);
    header->addWidget(iconButton_);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(1);
    auto* nameLabel = new TextLabel(QString(), systemFont(12, QFont::Medium), PaletteColor::inkMuted);
    nameColumn->addWidget(nameLabel);
    name_ = new QLineEdit(this);
    name_->setFrame(false);
    name_->setFont(systemFont(20, QFont::DemiBold));
    name_->setText(QString::fromStdString(model_.block().name));
    name_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.block().name = text.toStdString();
        edited();
    });
    nameColumn->addWidget(name_);
    header->addLayout(nameColumn, 1);
    auto* trash = new SymbolButton(QStringLiteral("trash"), 13, this);
    connect(trash, &QAbstractButton::clicked, this, &BlockEditor::confirmDelete);
    delete_ = trash;
    header->addWidget(delete_, 0, Qt::AlignVCenter);
    sheet->addLayout(header);

    // The lock banner.
    auto* bannerHolder = new QWidget(this);
    auto* bannerMargins = new QHBoxLayout(bannerHolder);
    bannerMargins->setContentsMargins(24, 0, 24, 12);
    auto* panel = new BannerPanel(bannerHolder);
    bannerRow_ = new QHBoxLayout(panel);
    bannerRow_->setContentsMargins(12, 8, 12, 8);
    bannerRow_->setSpacing(12);
    auto* lock = new QLabel(panel);
    lock->setFixedSize(16, 16);
    followLookAndLanguage(lock, [lock] {
        lock->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), QSizeF(16, 16), color(PaletteColor::accent),
                                     lock->devicePixelRatioF()));
    });
    bannerRow_->addWidget(lock);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* locked = new TextLabel(QString(), systemFont(13, QFont::Medium), PaletteColor::ink);
    lines->addWidget(locked);
    auto* detail = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted);
    detail->setWordWrap(true);
    lines->addWidget(detail);
    bannerRow_->addLayout(lines, 1);
    bannerMargins->addWidget(panel);
    banner_ = bannerHolder;
    sheet->addWidget(banner_);

    // The tab bar.
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(24, 0, 24, 0);
    tabs->setSpacing(26);
    for (const Tab tab : BlockEditorModel::allTabs) {
        auto* button = new EditorTabButton(BlockEditorModel::title(tab), this);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { showTab(tab); });
        tabs->addWidget(button);
        tabButtons_.push_back(button);
    }
    tabs->addStretch(1);
    sheet->addLayout(tabs);
    sheet->addWidget(new Hairline(this));

    contentHolder_ = new QVBoxLayout;
    contentHolder_->setContentsMargins(0, 0, 0, 0);
    sheet->addLayout(contentHolder_, 1);
    sheet->addWidget(new Hairline(this));

    // The footer.
    footerRow_ = new QHBoxLayout;
    footerRow_->setContentsMargins(24, 16, 24, 16);
    footerRow_->setSpacing(10);
    footerMessage_ = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, this);
    footerMessage_->setWordWrap(true);
    footerRow_->addWidget(footerMessage_, 1);
    sheet->addLayout(footerRow_);

    // Everything worded again in a new language; the tab's page is built
    // again, what it holds being the model's.
    followLookAndLanguage(this, [this, nameLabel, trash, locked, detail] {
        iconButton_->setToolTip(localized(QStringLiteral("Change icon")));
        iconButton_->setAccessibleName(localized(QStringLiteral("Change icon")));
        nameLabel->setText(localized(QStringLiteral("Block name")));
        name_->setPlaceholderText(localized(QStringLiteral("Name")));
        alignField(name_);
        // A Latin name in an Arabic sheet still starts at the sheet's leading edge.
        if (name_->alignment() & Qt::AlignLeading) {
            name_->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                                (name_->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
        }
        trash->setAccessibleName(localized(QStringLiteral("Delete block")));
        trash->setToolTip(localized(QStringLiteral("Delete block")));
        locked->setText(localized(QStringLiteral("This block is locked.")));
        detail->setText(
            localized(QStringLiteral("You can still add websites and apps. Nothing in it can be removed.")));
        for (std::size_t i = 0; i < tabButtons_.size(); ++i) {
            tabButtons_[i]->setTitle(BlockEditorModel::title(BlockEditorModel::allTabs[i]));
        }
        shownBanner_.reset();
        shownFooter_.reset();
        buildContent();
        refresh();
        update();
    });

    // Locks run out with the clock; look again every second, as the
    // session monitor does.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &BlockEditor::refresh);
    clock->start(1000);
}

void BlockEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::surface));
}

void BlockEditor::edited() {
    refresh();
}

void BlockEditor::showTab(Tab tab) {
    model_.setTab(tab);
    buildContent();
    refresh();
}

void BlockEditor::buildContent() {
    if (content_) {
        contentHolder_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    siteList_ = nullptr;
    appsTab_ = nullptr;
    options_ = nullptr;
    Block& block = model_.block();
    const auto blocks = model_.services().blocks;
    switch (model_.tab()) {
    case Tab::websites:
        siteList_ = new SiteListEditor(block, model_.sites(), false, model_.websitesModes(), blocks, this);
        content_ = siteList_;
        break;
    case Tab::exceptions:
        siteList_ =
            new SiteListEditor(block, model_.exceptions(), true, model_.exceptionsModes(), blocks, this);
        content_ = siteList_;
        break;
    case Tab::apps:
        appsTab_ = new AppsTab(block, false, model_.fixedApps(), model_.services().installedApps);
        connect(appsTab_, &AppsTab::blockChanged, this, &BlockEditor::edited);
        content_ = scrolling(appsTab_, this);
        break;
    case Tab::options:
        options_ = new BlockOptions(block);
        connect(options_, &BlockOptions::blockChanged, this, &BlockEditor::edited);
        content_ = scrolling(options_, this);
        break;
    }
    if (siteList_) {
        siteList_->model().setOverflow(model_.services().overflow);
        connect(siteList_, &SiteListEditor::changed, this, &BlockEditor::edited);
    }
    contentHolder_->addWidget(content_);
}

void BlockEditor::refresh() {
    if (model_.refresh()) {
        // The lock ran out: the views show the stored block now.
        name_->setText(QString::fromStdString(model_.block().name));
        buildContent();
    }
    showHeader();
    showBanner();
    for (std::size_t i = 0; i < tabButtons_.size(); ++i) {
        tabButtons_[i]->setCurrent(BlockEditorModel::allTabs[i] == model_.tab());
    }
    if (siteList_) {
        if (model_.tab() == Tab::exceptions) {
            siteList_->setModes(model_.exceptionsModes());
        } else {
            siteList_->setModes(model_.websitesModes());
        }
    }
    if (appsTab_) {
        appsTab_->setFixed(model_.fixedApps());
    }
    if (options_) {
        options_->setEnabled(!model_.isLocked());
    }
    showFooter();
}

void BlockEditor::showHeader() {
    const bool locked = model_.isLocked();
    iconButton_->setEnabled(!locked);
    icon_->setIcon(QString::fromStdString(model_.block().icon));
    name_->setEnabled(!locked);
    delete_->setVisible(model_.showsDelete());
    // A lock that began while the question was open takes it back.
    if (deleteAlert_ && deleteAlert_->isVisible() && !model_.showsDelete()) {
        deleteAlert_->reject();
    }
}

void BlockEditor::showBanner() {
    const auto banner = model_.banner();
    banner_->setVisible(banner.has_value());
    if (banner == shownBanner_) {
        return;
    }
    shownBanner_ = banner;
    if (bannerButton_) {
        bannerButton_->deleteLater();
        bannerButton_ = nullptr;
    }
    if (banner) {
        bannerButton_ = new SheetButton(
            banner->title.shown(), banner->prominent, true, [this] { model_.unlock(this); },
            bannerRow_->parentWidget());
        bannerRow_->addWidget(bannerButton_, 0, Qt::AlignVCenter);
    }
}

void BlockEditor::showFooter() {
    const auto footer = model_.footer();
    if (footer == shownFooter_) {
        return;
    }
    shownFooter_ = footer;
    footerMessage_->setText(footer.message ? footer.message->shown() : QString());
    footerMessage_->setColor(footer.isProblem ? PaletteColor::danger : PaletteColor::inkMuted);
    for (auto* button : footerButtons_) {
        footerRow_->removeWidget(button);
        button->deleteLater();
    }
    footerButtons_.clear();
    for (const auto& shown : footer.buttons) {
        const auto action = shown.action;
        auto* button = new SheetButton(
            shown.title.shown(), shown.prominent, shown.enabled, [this, action] { run(action); }, this);
        footerRow_->addWidget(button);
        footerButtons_.push_back(button);
    }
}

void BlockEditor::run(BlockEditorModel::Action action) {
    using Action = BlockEditorModel::Action;
    std::optional<BlockEditorModel::Result> result;
    const Tab before = model_.tab();
    switch (action) {
    case Action::close:
        reject();
        return;
    case Action::saveAdditions:
        result = model_.saveAdditions();
        break;
    case Action::save:
        result = model_.save(false);
        break;
    case Action::saveAndTurnOn:
        result = model_.save(true);
        break;
    }
    if (result == BlockEditorModel::Result::dismiss) {
        accept();
        return;
    }
    if (model_.tab() != before) {
        buildContent();
    } else if (siteList_) {
        // The save committed the boxes: show what is left in them.
        siteList_->refresh();
    }
    refresh();
}

void BlockEditor::confirmDelete() {
    if (deleteAlert_) {
        return;
    }
    deleteAlert_ = newSheetAlert(this);
    deleteAlert_->setText(model_.deleteTitle().shown());
    deleteAlert_->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* remove =
        deleteAlert_->addButton(localized(QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (model_.deleteBlock() == BlockEditorModel::Result::dismiss) {
            accept();
            return;
        }
        refresh();
    });
    connect(deleteAlert_, &QObject::destroyed, this, [this] { deleteAlert_ = nullptr; });
    deleteAlert_->open();
}

void BlockEditor::pickIcon() {
    auto* picker = new BlockIconPicker(QString::fromStdString(model_.block().icon), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &BlockIconPicker::chosen, this, [this](const QString& raw) {
        model_.block().icon = raw.toStdString();
        edited();
    });
    picker->open();
}

} // namespace halvenmoor
