#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/model/LockQuestions.h"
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
    // The lock questions of what the sheet edits, answered for now: a stored
    // block (its own lock or the settings lock covering it), or the settings;
    // the lock time and the boot's identifier. None: nothing is locked, on
    // the system's clock, with no boot to tell.
    const LockQuestions* locks = nullptr;
    std::function<bool()> settingsCoversBlocks;
    // The location permission lets place locks work in the background.
    std::function<bool()> placesAuthorizedAlways;
    // The names of the saved places among these, in the places' own order.
    std::function<std::vector<std::string>(const std::set<Uuid>& ids)> placeNames;
    // The browsers a lock on websites would close: installed and not
    // connected, then those that can't be connected at all.
    std::function<QStringList()> browsersClosedByLock;
};

// The illustrations of the random-text form, drawn once per sheet.
struct LockSheetSamples {
    std::string characters;         // 512 characters of the challenge alphabet
    std::vector<std::string> words; // 50 words
};

// The timer's presets, in seconds; `customTimer` marks the custom duration.
inline constexpr double customTimer = -1;
// The longest timer the sheet sets: a second short of seven days.
inline constexpr std::int64_t longestTimer = 604799;

// What the user has filled in, kind by kind; switching kinds keeps it all.
struct LockSheetForm {
    LockKind kind = LockKind::none;
    Date until;
    bool timerChosen = false;
    std::optional<double> timerPreset;
    int customDays = 0;
    int customHours = 2;
    int customMinutes = 0;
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
    LockSheetModel(LockSheetServices services, Block block, OnSave onSave = {},
                   LockSheetSamples samples = {});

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
    // What the sheet edits is locked now: the settings lock is engaged (the
    // settings path), or the stored block is locked. Then the sheet changes
    // nothing, and closes.
    bool isLocked() const;
    // Stores the lock; true when the sheet may close. Nothing is stored when
    // what the sheet edits is locked at this moment, the form is incomplete,
    // the lock refused, the block gone or the store refuses it.
    bool save();

    // The timer form. A preset (or the custom duration) sets the end from
    // now; the end field sets it as given and leaves no preset chosen.
    void timerPresetChanged(std::optional<double> preset);
    void applyCustomTimer();
    void setUntil(Date until);

    // The time-range form.
    void toggleDay(Weekday day);
    // "Friday locked 22:00 to 06:00 the next day".
    QString exampleLine() const;
    // The first chosen day in full, Sunday first, or "Pick a day:".
    QString exampleDayName() const;
    // Today at that hour and minute (the next existing time when the clock
    // skips it), for the time fields and the example.
    Date timeToday(HourMinute time) const;

    // The random-text form: another style starts from its default length.
    void setChallengeStyle(ChallengeStyle style);
    void setChallengeLength(double length);
    // The sample of the chosen style and length.
    QString sampleText() const;

    // The hint card of the chosen kind: its title and text; none when it
    // isn't shown (a timer with no end chosen, the other kinds' forms).
    std::optional<std::pair<QString, QString>> hintCard() const;
    // "The passwords don't match." while the confirmation differs.
    std::optional<QString> passwordMismatch() const;

    // The alert's title and message before a lock is set on a block.
    QString confirmationTitle() const;
    QString confirmationMessage() const;

    // The one line on what the lock will mean, if any.
    std::optional<QString> summary() const;
    // The description under the form's header.
    QString kindDetail() const;
    // The hint beside the buttons.
    QString hint() const;

    // The time the sheet reads.
    Date now() const;
    std::optional<std::string> bootID() const;

  private:
    bool passwordsMatch() const;

    LockSheetServices services_;
    Block block_;
    OnSave onSave_;
    LockSheetForm form_;
    LockSheetSamples samples_;
};

} // namespace halvenmoor
