#include "Halvenmoor/blocks/SiteListEditor.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/ReadOrEmpty.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "HalvenmoorCore/web/Presets.h"

namespace halvenmoor {

namespace {

constexpr int keyRole = Qt::UserRole;
constexpr int lockedRole = Qt::UserRole + 1;

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Draws one line of text at the left or right edge of a rectangle, in the
// text's own direction, so Arabic reads right to left inside a list that is
// laid out left to right.
void drawLine(QPainter* painter, const QRect& rect, const QString& text, bool atRight) {
    const QFontMetrics metrics(painter->font());
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, rect.width());
    const int width = metrics.horizontalAdvance(shown);
    const QRect place(atRight ? rect.right() + 1 - width : rect.left(), rect.top(), width, rect.height());
    const int direction = shown.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter->drawText(place, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | direction, shown);
}

// Draws a row: its text, then the lock of a row that can't be removed and
// the adult row's count of hidden sites at the trailing end.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), QFontMetrics(systemFont(13)).height() + 6 + 8));
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect area = option.rect;
        painter->save();
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(area, color(PaletteColor::accent, 0.16));
        }
        painter->fillRect(QRect(area.left() + 10, area.bottom(), area.width() - 20, 1),
                          color(PaletteColor::contrast, 0.06));
        QRect content = area.adjusted(12, 3, -12, -3);
        const bool adult = index.data(keyRole).toString() == QLatin1String(SiteListModel::adultKey.data());
        if (adult) {
            const QString hidden = localized(QStringLiteral("%lld sites, hidden"),
                                             {static_cast<qint64>(Presets::count(PresetID::adult))});
            painter->setFont(systemFont(12));
            painter->setPen(color(PaletteColor::inkMuted));
            const int width = QFontMetrics(systemFont(12)).horizontalAdvance(hidden);
            drawLine(painter, content, hidden, true);
            content.setRight(content.right() - width - 8);
        }
        if (index.data(lockedRole).toBool()) {
            const QPixmap lock =
                symbolPixmap(QStringLiteral("lock.fill"), QSizeF(10, 10), color(PaletteColor::inkFaint),
                             painter->device()->devicePixelRatioF());
            const QRect place(content.right() - 10, content.center().y() - 5, 10, 10);
            painter->drawPixmap(place, lock);
            content.setRight(place.left() - 8);
        }
        painter->setFont(systemFont(13));
        painter->setPen(color(PaletteColor::ink));
        drawLine(painter, content, index.data(Qt::DisplayRole).toString(), false);
        painter->restore();
    }
};

// The list on its rounded panel; Delete removes the selected rows.
class SiteList : public QListWidget {
  public:
    std::function<void()> onDelete;

    explicit SiteList(QWidget* parent) : QListWidget(parent) {
        setFrameShape(QFrame::NoFrame);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setLayoutDirection(Qt::LeftToRight);
        setContextMenuPolicy(Qt::CustomContextMenu);
        setItemDelegate(new RowDelegate(this));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && onDelete) {
            onDelete();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

// The rounded panel behind the list.
class ListPanel : public QWidget {
  public:
    explicit ListPanel(QWidget* parent) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        fillWithBorder(painter, QRectF(rect()), 10, color(PaletteColor::canvas, 0.7),
                       color(PaletteColor::contrast, 0.07));
    }
};

} // namespace

MenuLabelButton::MenuLabelButton(const QString& title, bool prominent, QMenu* menu, QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent), menu_(menu) {
    setText(title);
    setAccessibleName(title);
    setFont(systemFont(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    menu_->setParent(this, menu_->windowFlags());
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(isRightToLeft() ? width() : 0, height()))); });
    followLookAndLanguage(this, [this] { update(); });
}

QSize MenuLabelButton::sizeHint() const {
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 7 + 9 + 32, 34);
}

void MenuLabelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = prominent_ ? color(PaletteColor::accent) : color(PaletteColor::contrast, 0.07);
    QColor ink = prominent_ ? QColor(Qt::white) : color(PaletteColor::ink);
    if (!isEnabled()) {
        ink = color(PaletteColor::inkFaint);
        fill = color(PaletteColor::contrast, 0.035);
    }
    fillWithBorder(painter, QRectF(rect()), 9, isDown() ? fill.darker(110) : fill, Qt::transparent);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const bool rtl = isRightToLeft();
    const QRect textRect(rtl ? width() - 16 - textWidth : 16, 0, textWidth, height());
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(textRect, Qt::AlignCenter, text());
    const QPixmap chevron =
        symbolPixmap(QStringLiteral("chevron.down"), QSizeF(9, 9), ink, devicePixelRatioF());
    const int x = rtl ? textRect.left() - 7 - 9 : textRect.right() + 1 + 7;
    painter.drawPixmap(QRect(x, height() / 2 - 4, 9, 9), chevron);
}

SiteListEditor::SiteListEditor(Block& block, SiteDraft& draft, bool isException, SiteListModel::Modes modes,
                               std::function<const std::vector<Block>&()> blocks, QWidget* parent)
    : QWidget(parent), model_(block, draft, isException), blocks_(std::move(blocks)) {
    model_.setModes(std::move(modes));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    entry_ = new QWidget(this);
    auto* entryRow = new QHBoxLayout(entry_);
    entryRow->setContentsMargins(0, 0, 0, 0);
    entryRow->setSpacing(8);
    field_ = new QLineEdit(entry_);
    applyPlainFieldLook(field_);
    field_->setPlaceholderText(isException
                                   ? localized(QStringLiteral("Enter a site to keep open, then click Add"))
                                   : localized(QStringLiteral("Enter a URL, then click Add")));
    entryRow->addWidget(field_, 1);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setText(text.toStdString());
        changedModel();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { commit(); });
    add_ = new SheetButton(
        localized(QStringLiteral("Add")), true, false, [this] { commit(); }, entry_);
    entryRow->addWidget(add_);
    auto* importMenu = new QMenu(this);
    connect(importMenu, &QMenu::aboutToShow, this, [this, importMenu] { fillImportMenu(importMenu); });
    import_ = new MenuLabelButton(localized(QStringLiteral("Import")), true, importMenu, entry_);
    entryRow->addWidget(import_);
    column->addWidget(entry_);

    message_ = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, this);
    message_->setWordWrap(true);
    column->addWidget(message_);

    auto* panel = new ListPanel(this);
    auto* inset = new QVBoxLayout(panel);
    inset->setContentsMargins(4, 4, 4, 4);
    auto* list = new SiteList(panel);
    inset->addWidget(list);
    list_ = list;
    list->onDelete = [this] {
        if (!model_.modes().readOnly) {
            model_.removeSelected();
            changedModel();
        }
    };
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { syncSelection(); });
    connect(list_, &QListWidget::customContextMenuRequested, this, &SiteListEditor::showContextMenu);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        model_.primaryAction({item->data(keyRole).toString().toStdString()});
        changedModel();
    });
    column->addWidget(panel, 1);
    auto* overlay = new QVBoxLayout(list_->viewport());
    empty_ = new TextLabel(isException ? localized(QStringLiteral("Nothing here stays open"))
                                       : localized(QStringLiteral("Nothing here yet")),
                           systemFont(13), PaletteColor::inkFaint, list_->viewport());
    overlay->addWidget(empty_, 0, Qt::AlignCenter);

    toolbar_ = new QWidget(this);
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(10);
    export_ = new SheetButton(
        localized(QStringLiteral("Export…")), false, false, [this] { saveFile(); }, toolbar_);
    tools->addWidget(export_);
    auto* selectMenu = new QMenu(this);
    selectMenu->addAction(localized(QStringLiteral("Select all")), this, [this] {
        model_.selectAll();
        refresh();
    });
    selectMenu->addAction(localized(QStringLiteral("Select none")), this, [this] {
        model_.selectNone();
        refresh();
    });
    select_ = new MenuLabelButton(localized(QStringLiteral("Select")), false, selectMenu, toolbar_);
    tools->addWidget(select_);
    removeSelected_ = new PlainButton(localized(QStringLiteral("Remove selected")),
                                      systemFont(13, QFont::DemiBold), PaletteColor::accent, toolbar_);
    connect(removeSelected_, &QAbstractButton::clicked, this, [this] {
        model_.removeSelected();
        changedModel();
    });
    tools->addWidget(removeSelected_);
    tools->addStretch(1);
    count_ = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, toolbar_);
    tools->addWidget(count_);
    column->addWidget(toolbar_);

    followLookAndLanguage(this, [this] {
        shownRows_.clear();
        refresh();
    });
}

void SiteListEditor::setModes(const SiteListModel::Modes& modes) {
    if (modes == model_.modes()) {
        return;
    }
    model_.setModes(modes);
    refresh();
}

void SiteListEditor::commit() {
    model_.commit();
    changedModel();
}

void SiteListEditor::changedModel() {
    refresh();
    emit changed();
}

void SiteListEditor::refresh() {
    refreshing_ = true;
    const bool readOnly = model_.modes().readOnly;
    entry_->setVisible(!readOnly);
    toolbar_->setVisible(!readOnly);

    const SiteDraft& draft = model_.draft();
    const QString text = fromStd(draft.text);
    if (field_->text() != text) {
        field_->setText(text);
    }
    // Addresses read left to right; the empty prompt reads in the app's direction.
    const Qt::LayoutDirection direction = text.isEmpty() ? QApplication::layoutDirection() : Qt::LeftToRight;
    field_->setLayoutDirection(direction);
    field_->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                         (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    add_->setText(model_.isEditing() ? localized(QStringLiteral("Update"))
                                     : localized(QStringLiteral("Add")));
    add_->setAccessibleName(add_->text());
    add_->setEnabled(model_.canCommit());
    add_->updateGeometry();

    message_->setVisible(draft.message.has_value());
    if (draft.message) {
        message_->setText(displayText(*draft.message));
        message_->setColor(draft.isProblem ? PaletteColor::danger : PaletteColor::inkMuted);
    }

    // Rebuilt only when the rows change, so the scroll position stays.
    const bool rebuilt = !model_.rowsAre(shownRows_);
    if (rebuilt) {
        shownRows_.clear();
        for (auto& key : model_.rows()) {
            const bool locked = !model_.canRemove(key);
            shownRows_.emplace_back(std::move(key), locked);
        }
        list_->clear();
        for (const auto& [key, locked] : shownRows_) {
            // Filled in before it joins the list: an item in a list looks
            // itself up among all the others on every change, and a block
            // can have tens of thousands of rows.
            auto* item = new QListWidgetItem(SiteListModel::rowText(key));
            item->setData(keyRole, fromStd(key));
            item->setData(lockedRole, locked);
            if (locked) {
                item->setData(Qt::AccessibleDescriptionRole, localized(QStringLiteral("Locked")));
            }
            list_->addItem(item);
        }
    }
    if (rebuilt || model_.selection() != shownSelection_) {
        showSelection();
    }
    empty_->setVisible(shownRows_.empty());

    export_->setEnabled(model_.canExport());
    select_->setEnabled(model_.canSelect());
    const bool canRemove = model_.canRemoveSelected();
    removeSelected_->setEnabled(canRemove);
    removeSelected_->setColor(canRemove ? PaletteColor::accent : PaletteColor::inkFaint);
    count_->setText(localized(QStringLiteral("%lld entries"), {static_cast<qint64>(shownRows_.size())}));
    refreshing_ = false;
}

void SiteListEditor::showSelection() {
    // In one step, a run of rows at a time: row by row, each step compares
    // the whole selection so far.
    shownSelection_ = model_.selection();
    QItemSelection selection;
    const int count = list_->count();
    for (int first = 0; first < count;) {
        if (model_.selection().count(shownRows_[static_cast<std::size_t>(first)].first) == 0) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < count &&
               model_.selection().count(shownRows_[static_cast<std::size_t>(last + 1)].first) != 0) {
            ++last;
        }
        selection.select(list_->model()->index(first, 0), list_->model()->index(last, 0));
        first = last + 1;
    }
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void SiteListEditor::syncSelection() {
    if (refreshing_) {
        return;
    }
    std::set<std::string> keys;
    for (const auto* item : list_->selectedItems()) {
        keys.insert(item->data(keyRole).toString().toStdString());
    }
    model_.setSelection(std::move(keys));
    const bool canRemove = model_.canRemoveSelected();
    removeSelected_->setEnabled(canRemove);
    removeSelected_->setColor(canRemove ? PaletteColor::accent : PaletteColor::inkFaint);
}

void SiteListEditor::showContextMenu(const QPoint& at) {
    QListWidgetItem* item = list_->itemAt(at);
    if (!item) {
        return;
    }
    const auto menu = model_.menu(item->data(keyRole).toString().toStdString());
    if (!menu || (!menu->edit && !menu->remove)) {
        return;
    }
    QMenu popup(this);
    const auto keys = menu->keys;
    if (menu->edit) {
        popup.addAction(localized(QStringLiteral("Edit")), this, [this, keys] {
            model_.edit(*keys.begin());
            changedModel();
            field_->setFocus();
        });
    }
    if (menu->remove) {
        popup.addAction(localized(QStringLiteral("Remove")), this, [this, keys] {
            model_.remove(keys);
            changedModel();
        });
    }
    popup.exec(list_->viewport()->mapToGlobal(at));
}

QMenu* SiteListEditor::importMenu() const {
    QMenu* menu = import_->menu();
    const_cast<SiteListEditor*>(this)->fillImportMenu(menu);
    return menu;
}

void SiteListEditor::fillImportMenu(QMenu* menu) {
    menu->clear();
    const qreal ratio = devicePixelRatioF();
    const QColor ink = color(PaletteColor::ink);
    menu->addAction(QIcon(symbolPixmap(QStringLiteral("square.and.arrow.down"), QSizeF(16, 16), ink, ratio)),
                    localized(QStringLiteral("Text file…")), this, [this] { openFile(); });
    QMenu* presets =
        menu->addMenu(QIcon(symbolPixmap(QStringLiteral("list.bullet"), QSizeF(16, 16), ink, ratio)),
                      localized(QStringLiteral("Pre-made list")));
    for (const PresetID preset : Presets::importable) {
        presets->addAction(displayName(preset), this, [this, preset] {
            model_.addPreset(preset);
            changedModel();
        });
    }
    menu->addSeparator();
    const std::vector<Block>& saved = readOrEmpty(blocks_);
    for (const bool exceptions : {false, true}) {
        QMenu* from = menu->addMenu(exceptions ? localized(QStringLiteral("Exceptions from block"))
                                               : localized(QStringLiteral("Websites from block")));
        const auto sources = model_.copySources(saved, exceptions);
        if (sources.empty()) {
            from->addAction(localized(QStringLiteral("None (empty list)")))->setEnabled(false);
        }
        for (const Block& source : sources) {
            from->addAction(fromStd(source.name), this, [this, source, exceptions] {
                model_.copy(source, exceptions);
                changedModel();
            });
        }
    }
    menu->addSeparator();
    menu->addAction(localized(QStringLiteral("All searches containing…")), this,
                    [this] { ask(SiteListModel::Ask::search); });
    menu->addAction(localized(QStringLiteral("All URLs containing…")), this,
                    [this] { ask(SiteListModel::Ask::url); });
    if (model_.offersAdult()) {
        menu->addAction(localized(QStringLiteral("All adult websites")), this, [this] {
            model_.addAdult();
            changedModel();
        });
    }
    if (model_.offersEverything()) {
        menu->addAction(localized(QStringLiteral("The entire internet")), this, [this] {
            model_.addEverything();
            changedModel();
        });
    }
}

void SiteListEditor::ask(SiteListModel::Ask kind) {
    model_.setAsk(kind);
    auto* prompt = new QInputDialog(this);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowModality(Qt::WindowModal);
    prompt->setWindowTitle(kind == SiteListModel::Ask::search
                               ? localized(QStringLiteral("Searches containing"))
                               : localized(QStringLiteral("URLs containing")));
    prompt->setLabelText(localized(QStringLiteral("Word or phrase")));
    prompt->setTextValue(fromStd(model_.word));
    prompt->setOkButtonText(localized(QStringLiteral("Add")));
    prompt->setCancelButtonText(localized(QStringLiteral("Cancel")));
    connect(prompt, &QInputDialog::accepted, this, [this, prompt] {
        model_.word = prompt->textValue().toStdString();
        model_.confirmPrompt();
        changedModel();
    });
    connect(prompt, &QInputDialog::rejected, this, [this] { model_.cancelPrompt(); });
    prompt->open();
}

void SiteListEditor::openFile() {
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setMimeTypeFilters({QStringLiteral("text/plain"), QStringLiteral("text/csv")});
    connect(panel, &QFileDialog::fileSelected, this,
            [this](const QString& file) { importFrom(std::filesystem::path(file.toStdString())); });
    panel->open();
}

void SiteListEditor::importFrom(const std::filesystem::path& file) {
    FileRead read = readFile(file);
    model_.importFile(read ? std::optional<std::string>(*std::move(read)) : std::nullopt);
    changedModel();
}

QString SiteListEditor::exportName() const {
    return (model_.isException() ? localized(QStringLiteral("Exceptions"))
                                 : localized(QStringLiteral("Websites"))) +
           QStringLiteral(".txt");
}

void SiteListEditor::saveFile() {
    // The content is fixed when the panel opens.
    const std::string content = model_.exportContent();
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setMimeTypeFilters({QStringLiteral("text/plain")});
    panel->selectFile(exportName());
    connect(panel, &QFileDialog::fileSelected, this, [this, content](const QString& file) {
        if (writeSecurely(content, std::filesystem::path(file.toStdString()))) {
            model_.exportFailed();
            changedModel();
        }
    });
    panel->open();
}

void SiteListEditor::exportTo(const std::filesystem::path& file) {
    if (writeSecurely(model_.exportContent(), file)) {
        model_.exportFailed();
        changedModel();
    }
}

} // namespace halvenmoor
