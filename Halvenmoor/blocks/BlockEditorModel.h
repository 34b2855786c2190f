#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "Halvenmoor/blocks/BlockEditorServices.h"
#include "Halvenmoor/blocks/SiteListModel.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/web/SiteDraft.h"

namespace halvenmoor {

// Everything the block editor decides, without drawing anything: its working
// copy of the block and the two entry boxes, whether the stored block is
// locked (then only additions can be saved, merged into the stored block),
// the lock banner, the footer's message and buttons, both saves and
// deleting. The sheet shows what this says and calls it for every action.
class BlockEditorModel {
  public:
    enum class Tab { websites, exceptions, apps, options };
    static constexpr std::array<Tab, 4> allTabs{Tab::websites, Tab::exceptions, Tab::apps, Tab::options};
    // The English title, which is also the tab's raw value.
    static QString rawValue(Tab tab);
    static std::optional<Tab> tabFromRaw(const QString& raw);
    static QString title(Tab tab);

    // A text of the sheet: a key of the text tables and its one argument.
    struct Text {
        QString key;
        std::optional<QString> argument;
        QString shown() const;
        bool operator==(const Text&) const = default;
    };

    // The lock banner's button.
    struct Banner {
        Text title;                 // "Unlock…" or "See when it unlocks"
        bool prominent = false;     // the user can unlock it by an action
        bool opensSettings = false; // the settings lock covers the block: its sheet opens
        bool operator==(const Banner&) const = default;
    };

    enum class Action { close, saveAdditions, save, saveAndTurnOn };
    struct Button {
        Text title;
        bool prominent = false;
        bool enabled = true;
        Action action = Action::close;
        bool operator==(const Button&) const = default;
    };
    struct Footer {
        std::optional<Text> message;
        bool isProblem = false; // the message reports a refusal
        std::vector<Button> buttons;
        bool operator==(const Footer&) const = default;
    };

    // What a save asks of the sheet.
    enum class Result { stay, dismiss };

    BlockEditorModel(BlockEditorServices services, Block block, bool isNew);

    Block& block() { return block_; }
    const Block& block() const { return block_; }
    SiteDraft& sites() { return sites_; }
    SiteDraft& exceptions() { return exceptions_; }
    const SiteDraft& sites() const { return sites_; }
    const SiteDraft& exceptions() const { return exceptions_; }
    bool isNew() const { return isNew_; }
    Tab tab() const { return tab_; }
    void setTab(Tab tab) { tab_ = tab; }
    const BlockEditorServices& services() const { return services_; }

    // The stored block is locked now (never for a new block or one the
    // store no longer holds).
    bool isLocked() const;
    // The stored block while it is locked: the yardstick of additions.
    std::optional<Block> lockedOriginal() const;
    // A locked block's working copy or Websites box holds something to save.
    bool hasAdditions() const;

    // What the lock allows on each tab.
    // Worked out again only when the stored block changed: it can hold tens
    // of thousands of sites, and the sheet asks every second.
    const SiteListModel::Modes& websitesModes() const;
    SiteListModel::Modes exceptionsModes() const;
    std::set<std::string> fixedApps() const;
    bool showsDelete() const { return !isNew_ && !isLocked(); }

    // Present only while locked.
    std::optional<Banner> banner() const;
    // Opens the unlock sheet the banner names.
    void unlock(QWidget* over) const;

    Footer footer() const;
    bool refused() const { return refusal_.has_value(); }
    bool needsBrowser() const { return refusal_ && refusal_->kind == Refusal::Kind::browser; }
    std::optional<std::string> refusedApp() const {
        return refusal_ && refusal_->kind == Refusal::Kind::app ? std::optional(refusal_->app) : std::nullopt;
    }

    Result saveAdditions();
    Result save(bool turnOn);
    Text deleteTitle() const;
    // Deletes the block and the sheet closes; when the store keeps it (a
    // lock began since the sheet last looked) the sheet stays and says so.
    Result deleteBlock();

    // Follows what changed since the last call: when the lock ran out the
    // working copy becomes the stored block again; when a lock began it
    // becomes the stored block with this copy's additions, so that what it
    // shows is what a save would store; and any change of the working copy
    // clears the last refusal. Call it after every edit and whenever the
    // store, the locks or the clock may have moved. True when the working
    // copy was replaced.
    bool refresh();

  private:
    // Why the last save or delete was refused.
    struct Refusal {
        enum class Kind {
            locked,   // the lock allows no such change
            browser,  // a browser has to be connected first
            app,      // an app the lock can't close: `app`
            deleted,  // a lock began since the sheet last looked
            overflow, // the blocks would pass a limit: `overflow`
            held,     // the blocks file couldn't be read whole
        };
        Refusal(Kind kind, std::string app = {}, BlocksOverflow overflow = {})
            : kind(kind), app(std::move(app)), overflow(overflow) {}
        Kind kind;
        std::string app;
        BlocksOverflow overflow;
    };

    std::optional<Block> stored() const;
    bool isLocked(const std::optional<Block>& stored) const;
    bool refusesSiteLock(const std::optional<Block>& from, const Block& to) const;
    bool namePresent() const;
    void refuse(Refusal refusal);
    // Refuses what the store would refuse for what it holds rather than for
    // a lock; true when it did.
    bool refusedByStore(const Block& block);
    // The footer's sentence for the refusal, on a locked block or not.
    Text refusalText(bool locked) const;

    BlockEditorServices services_;
    Block block_;
    bool isNew_;
    Tab tab_ = Tab::websites;
    SiteDraft sites_;
    SiteDraft exceptions_;
    std::optional<Refusal> refusal_;
    // What the watches last saw.
    Block watched_;
    bool wasLocked_;
    // The last websitesModes() and the locked stored block it was made of.
    mutable std::optional<SiteListModel::Modes> websitesModes_;
    mutable std::optional<Block> websitesModesOf_;
};

} // namespace halvenmoor
