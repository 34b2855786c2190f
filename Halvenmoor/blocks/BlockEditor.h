#pragma once

#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QDialog>

#include "Halvenmoor/blocks/BlockEditorModel.h"

class QLineEdit;
class QMessageBox;
class QHBoxLayout;
class QVBoxLayout;

namespace halvenmoor {

class AppsTab;
class BlockIcon;
class BlockOptions;
class SheetButton;
class SiteListEditor;
class TextLabel;

// A tab of the editor's bar: its title over a 3-point bar, `accent` under
// the current tab.
class EditorTabButton : public QAbstractButton {
    Q_OBJECT

  public:
    EditorTabButton(const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool current_ = false;
};

// The sheet in which the user creates or changes a block: its name and
// picture, websites, exceptions, apps and options. It edits a copy; only
// its saves reach the store. While the stored block is locked it shows the
// lock banner and lets the user only add. Every decision is the model's;
// this draws it and passes the user's actions on.
class BlockEditor : public QDialog {
    Q_OBJECT

  public:
    BlockEditor(BlockEditorServices services, Block block, bool isNew, QWidget* parent = nullptr);

    BlockEditorModel& model() { return model_; }

    // Looks at the store, the locks and the clock again (the shell calls it
    // when they change; a one-second timer covers the clock) and redraws.
    void refresh();
    void showTab(BlockEditorModel::Tab tab);

    QLineEdit* nameField() const { return name_; }
    QAbstractButton* iconButton() const { return iconButton_; }
    QAbstractButton* deleteButton() const { return delete_; }
    QWidget* banner() const { return banner_; }
    SheetButton* bannerButton() const { return bannerButton_; }
    const std::vector<EditorTabButton*>& tabButtons() const { return tabButtons_; }
    const std::vector<SheetButton*>& footerButtons() const { return footerButtons_; }
    TextLabel* footerMessage() const { return footerMessage_; }
    // The current tab's view; the others are null.
    SiteListEditor* siteList() const { return siteList_; }
    AppsTab* appsTab() const { return appsTab_; }
    BlockOptions* options() const { return options_; }
    // The delete confirmation while it is up.
    QMessageBox* deleteAlert() const { return deleteAlert_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void edited();
    void buildContent();
    void showHeader();
    void showBanner();
    void showFooter();
    void run(BlockEditorModel::Action action);
    void confirmDelete();
    void pickIcon();

    BlockEditorModel model_;
    QAbstractButton* iconButton_;
    BlockIcon* icon_;
    QLineEdit* name_;
    QAbstractButton* delete_;
    QWidget* banner_;
    QHBoxLayout* bannerRow_;
    SheetButton* bannerButton_ = nullptr;
    std::optional<BlockEditorModel::Banner> shownBanner_;
    std::vector<EditorTabButton*> tabButtons_;
    QVBoxLayout* contentHolder_;
    QWidget* content_ = nullptr;
    SiteListEditor* siteList_ = nullptr;
    AppsTab* appsTab_ = nullptr;
    BlockOptions* options_ = nullptr;
    QHBoxLayout* footerRow_;
    TextLabel* footerMessage_;
    std::vector<SheetButton*> footerButtons_;
    std::optional<BlockEditorModel::Footer> shownFooter_;
    QMessageBox* deleteAlert_ = nullptr;
};

} // namespace halvenmoor
