#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/Uuid.h"

class QAction;
class QBoxLayout;
class QMenu;
class QVBoxLayout;

namespace halvenmoor {

class MenuField;
class NameLabel;
class PillChoice;
class PlainButton;
class PrimaryButton;
class TextLabel;

// What the quick start asks to start.
struct QuickStart {
    Uuid blockID;
    double duration = 3000; // seconds
    Tier tier = Tier::firm;

    bool operator==(const QuickStart&) const = default;
};

// The browsers as the menu-bar panel needs them.
struct MenuBarBrowsers {
    bool checked = false;           // the first scan has finished
    bool anyConnected = false;      // an installed browser is connected
    std::optional<QString> warning; // the browser blocker's status line

    bool operator==(const MenuBarBrowsers&) const = default;
};

// "Start" is enabled only while nothing is starting, a browser is
// connected, and the selected block exists and blocks something.
bool quickStartEnabled(bool isBusy, bool anyBrowserConnected, const Block* selected);

// The panel's one status line, if any: the browser blocker's warning; else,
// while no session runs, "Connect a browser…" once the first scan found
// none connected, or "This block is empty." for an empty selected block.
struct MenuBarStatus {
    QString text;
    bool isWarning = false;

    bool operator==(const MenuBarStatus&) const = default;
};
std::optional<MenuBarStatus> menuBarStatusLine(const MenuBarBrowsers& browsers, bool sessionRuns,
                                               const Block* selected);

// The panel under the menu-bar item: what is running, a quick start of a
// session, the way to the main window and "Quit Halven Moor" (also Ctrl+Q
// while the panel is open). 280 points wide.
class MenuBarPanel : public QWidget {
    Q_OBJECT

  public:
    // Starts a session for the quick start and reports back once: the
    // sentence to show when it failed, or none.
    using StartSession = std::function<void(const QuickStart& request,
                                            std::function<void(std::optional<LocalizedText> error)> done)>;
    // The picture of a block's icon name for menus (an empty icon when none).
    using BlockIcons = std::function<QIcon(const QString& iconName)>;

    explicit MenuBarPanel(QWidget* parent = nullptr);

    void setSession(const std::optional<Session>& session);
    // Where the panel reads the blocks, in store order, whenever it shows
    // them: they are the stored ones, read where they are kept.
    void setBlocks(std::function<const std::vector<Block>&()> blocks);
    // The blocks read there changed.
    void blocksChanged();
    void setBrowsers(const MenuBarBrowsers& browsers);
    void setStartSession(StartSession start) { start_ = std::move(start); }
    void setBlockIcons(BlockIcons icons);

    // Takes the height its content needs at its width, wrapped lines and
    // all; before it is shown.
    void fitToContent();

    // Views of other parts of the app placed in the panel (the panel takes them).
    void setClosingBanner(QWidget* banner);
    void setOpensList(QWidget* list);
    void setSessionRing(QWidget* ring);

    // The quick start's own choices.
    std::optional<Uuid> selectedBlockID() const { return selectedBlockID_; }
    void selectBlock(const std::optional<Uuid>& id);
    double duration() const { return duration_; }
    Tier tier() const { return tier_; }
    // In the language of the moment.
    std::optional<QString> error() const { return error_ ? std::optional(error_->text()) : std::nullopt; }
    bool isBusy() const { return busy_; }

    const Block* selectedBlock() const;
    bool canStart() const;
    // Runs the start as "Start" does.
    void start();

    // Parts, for tests and screenshots.
    PrimaryButton* startButton() const { return startButton_; }
    MenuField* blockField() const { return blockField_; }
    PillChoice* durations() const { return durations_; }
    PillChoice* tiers() const { return tiers_; }
    QString statusText() const;
    QWidget* sessionBox() const { return sessionBox_; }
    QWidget* quickStartBox() const { return quickBox_; }
    PlainButton* quitButton() const { return quitButton_; }
    QAction* quitAction() const { return quitAction_; }

  signals:
    // "Open Halven Moor": the app becomes a regular one and shows a main window.
    void openMainWindowRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    void refresh();
    void rebuildBlockMenu();
    static void place(QBoxLayout* holder, QPointer<QWidget>& slot, QWidget* widget);

    std::optional<Session> session_;
    // The blocks read where they are kept; none without the reader.
    const std::vector<Block>& blocks() const;

    std::function<const std::vector<Block>&()> blocks_;
    MenuBarBrowsers browsers_;
    StartSession start_;
    BlockIcons icons_;

    std::optional<Uuid> selectedBlockID_;
    double duration_ = 3000;
    Tier tier_ = Tier::firm;
    std::optional<LocalizedText> error_;
    bool busy_ = false;

    QVBoxLayout* bannerHolder_ = nullptr;
    QVBoxLayout* opensHolder_ = nullptr;
    QBoxLayout* ringHolder_ = nullptr;
    QPointer<QWidget> banner_;
    QPointer<QWidget> opens_;
    QPointer<QWidget> ring_;
    QWidget* sessionBox_ = nullptr;
    NameLabel* sessionName_ = nullptr;
    TextLabel* sessionTier_ = nullptr;
    TextLabel* sessionEnds_ = nullptr;
    QWidget* quickBox_ = nullptr;
    TextLabel* quickTitle_ = nullptr;
    MenuField* blockField_ = nullptr;
    QMenu* blockMenu_ = nullptr;
    PillChoice* durations_ = nullptr;
    PillChoice* tiers_ = nullptr;
    TextLabel* errorLabel_ = nullptr;
    PrimaryButton* startButton_ = nullptr;
    TextLabel* status_ = nullptr;
    PlainButton* openButton_ = nullptr;
    PlainButton* quitButton_ = nullptr;
    QAction* quitAction_ = nullptr;
};

} // namespace halvenmoor
