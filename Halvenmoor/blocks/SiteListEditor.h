#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "Halvenmoor/blocks/SiteListModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;

namespace halvenmoor {

class PlainButton;
class SheetButton;
class TextLabel;

// The title of a menu with a chevron after it on a rounded rectangle:
// white on `accent` when prominent, `ink` on the hairline fill when plain.
class MenuLabelButton : public QAbstractButton {
    Q_OBJECT

  public:
    MenuLabelButton(const QString& title, bool prominent, QMenu* menu, QWidget* parent = nullptr);
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool prominent_;
    QMenu* menu_;
};

// The Websites or Website Exceptions tab of the block editor: an entry box
// with Add and the Import menu, the message under it, the list (always left
// to right) and a toolbar with Export, Select, "Remove selected" and the
// count. What it shows and does is decided by its SiteListModel.
class SiteListEditor : public QWidget {
    Q_OBJECT

  public:
    // `block` and `draft` belong to the editor and must outlive this view;
    // `blocks` lists the saved blocks to copy from.
    SiteListEditor(Block& block, SiteDraft& draft, bool isException, SiteListModel::Modes modes,
                   std::function<const std::vector<Block>&()> blocks, QWidget* parent = nullptr);

    SiteListModel& model() { return model_; }
    void setModes(const SiteListModel::Modes& modes);
    // Shows the block and draft as they are now.
    void refresh();

    // What the open and save panels lead to.
    void importFrom(const std::filesystem::path& file);
    void exportTo(const std::filesystem::path& file);
    // The proposed name of an export: "Websites.txt" or "Exceptions.txt",
    // the word in the app's language.
    QString exportName() const;

    QLineEdit* field() const { return field_; }
    SheetButton* addButton() const { return add_; }
    MenuLabelButton* importButton() const { return import_; }
    QListWidget* list() const { return list_; }
    TextLabel* message() const { return message_; }
    SheetButton* exportButton() const { return export_; }
    MenuLabelButton* selectButton() const { return select_; }
    PlainButton* removeSelectedButton() const { return removeSelected_; }
    TextLabel* count() const { return count_; }
    // The Import menu as it is now.
    QMenu* importMenu() const;

  signals:
    // The block or the draft changed.
    void changed();

  private:
    void commit();
    void changedModel();
    void fillImportMenu(QMenu* menu);
    void showContextMenu(const QPoint& at);
    void openFile();
    void saveFile();
    void ask(SiteListModel::Ask ask);
    void syncSelection();
    // Selects the model's selection in the list, in one step.
    void showSelection();

    SiteListModel model_;
    std::function<const std::vector<Block>&()> blocks_;
    QWidget* entry_;
    QLineEdit* field_;
    SheetButton* add_;
    MenuLabelButton* import_;
    TextLabel* message_;
    QListWidget* list_;
    QLabel* empty_;
    QWidget* toolbar_;
    SheetButton* export_;
    MenuLabelButton* select_;
    PlainButton* removeSelected_;
    TextLabel* count_;
    bool refreshing_ = false;
    // The rows as the list shows them: key and whether it is locked.
    std::vector<std::pair<std::string, bool>> shownRows_;
    std::set<std::string> shownSelection_;
};

} // namespace halvenmoor
