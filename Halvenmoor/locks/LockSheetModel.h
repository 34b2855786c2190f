#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <QString>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/model/Weekday.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// The kinds of lock the sheet offers, in the chooser's order.
enum class LockKind { none, timer, timeRange, randomText, delay, restart, password, location };

// The kinds in the chooser's order.
const std::vector<LockKind>& allLockKinds();
// The text keys and symbol of a kind, looked up by the views.
QString lockKindTitleKey(LockKind kind);
QString lockKindSubtitleKey(LockKind kind);
QString lockKindDetailKey(LockKind kind);
QString lockKindSymbol(LockKind kind);

// What the lock sheet needs from the rest of the app, and nothing more. A
// question that isn't set answers false or nothing; an action that isn't
// set does nothing.
struct LockSheetServices {
    std::function<std::optional<Block>(const Uuid& id)> storedBlock;
    std::function<bool(const Block& block, bool allowLocked, bool allowSiteLock)> save;
    std::function<bool(const std::optional<Block>& from, const Block& to)> refusesSiteLock;
    std::function<bool(const BlockLock& lock, bool coversBlocks)> settingsLockRefusesSites;
    std::function<bool()> settingsCoversBlocks;
    std::function<std::optional<std::string>()> bootSessionID;
    // The location permission lets place locks work in the background.
    std::function<bool()> placesAuthorizedAlways;
    std::function<Date()> now;
};

// What the user has filled in, kind by kind; switching kinds keeps it all.
struct LockSheetForm {
    LockKind kind = LockKind::none;
    Date until;
    bool timerChosen = false;
    HourMinute start{9, 0};
    HourMinute end{17, 0};
    std::set<Weekday> days{Weekday::sunday,   Weekday::monday, Weekday::tuesday, Weekday::wednesday,
                           Weekday::thursday, Weekday::friday, Weekday::saturday};
    ChallengeSpec text = ChallengeSpec::standard();
    std::int64_t delaySeconds = 60;
    std::string password;
    std::string confirm;
    bool noResetOK = false;
    PlaceMode mode = PlaceMode::only;
    std::set<Uuid> placeIDs;
};

// The decisions of the lock sheet, apart from drawing. The sheet has two
// paths: a stored block's lock (written into the stored block, after a
// confirmation), and the settings lock (handed to `onSave` at once).
//
// Whether the form is complete is a cheap check, asked on every redraw; the
// lock itself, with the key of a password derived from it, is built only
// when it is saved.
class LockSheetModel {
  public:
    using OnSave = std::function<void(const BlockLock&)>;

    // `onSave` present: the settings path.
    LockSheetModel(LockSheetServices services, Block block, OnSave onSave = {});

    const Block& block() const { return block_; }
    bool isSettingsPath() const { return static_cast<bool>(onSave_); }
    LockSheetForm& form() { return form_; }
    const LockSheetForm& form() const { return form_; }

    // The form seeded from the block's current lock, at `now`.
    void loadCurrentLock();

    // A lock would result from the form now.
    bool isComplete() const;
    // The lock the form makes (a password lock draws a new salt and derives
    // its key each time); none while the form is incomplete.
    std::optional<BlockLock> builtLock() const;
    // Any holding lock would be refused for want of a connected browser.
    bool refusesLock() const;
    // The main button can be pressed.
    bool canSave() const { return isComplete() && !refusesLock(); }
    // "Set lock", or "Save" for no lock.
    QString primaryTitle() const;
    // The main button asks for a confirmation first.
    bool asksConfirmation() const { return form_.kind != LockKind::none && !isSettingsPath(); }
    // Stores the lock; true when the sheet may close. Nothing is stored when
    // the form is incomplete, the lock refused, the block gone or the store
    // refuses it.
    bool save();

    // The one line on what the lock will mean, if any.
    std::optional<QString> summary() const;
    // The description under the form's header.
    QString kindDetail() const;
    // The hint beside the buttons.
    QString hint() const;

  private:
    Date now() const;

    LockSheetServices services_;
    Block block_;
    OnSave onSave_;
    LockSheetForm form_;
};

} // namespace halvenmoor
