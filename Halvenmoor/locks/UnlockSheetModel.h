#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "Halvenmoor/locks/PasswordBackOff.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// What meeting a lock is for: switching a locked block off, opening the
// settings, or opening the blocks the settings lock covers.
enum class UnlockPurpose { block, settings, blocks };

// What the unlock sheet needs from the rest of the app, and nothing more.
struct UnlockSheetServices {
    std::function<std::optional<Block>(const Uuid& id)> storedBlock;
    std::function<bool(const Block& block, bool allowLocked, bool allowSiteLock)> save;
    // Whether the settings lock covers blocks and is engaged now, and the
    // time the locks are judged by (the app's lock time); none: nothing is
    // locked, on the system's clock.
    const LockQuestions* locks = nullptr;
    PasswordBackOff* backOff = nullptr;
    // The clock a delay counts down on; none: the system's.
    std::shared_ptr<const Clock> clock;
    // A location fix has told whether the machine is at the saved places.
    std::function<bool()> locationKnown{};
};

// The decisions of the unlock sheet, apart from drawing and its timers.
class UnlockSheetModel {
  public:
    // `onUnlock` set: called on success instead of switching the block off.
    UnlockSheetModel(UnlockSheetServices services, Block block, UnlockPurpose purpose,
                     std::function<void()> onUnlock = {}, QString code = QString());

    const Block& block() const { return block_; }
    UnlockPurpose purpose() const { return purpose_; }
    const QString& code() const { return code_; }
    // The back-off's id: the block's identifier, or "settings".
    QString backOffID() const;

    enum class Typing { kept, finished, wrongKey };
    // Each new value of the typed text: a beginning of the code is kept, the
    // whole code meets the lock, anything else is a wrong key (the sheet
    // empties the field and flashes its counter).
    Typing typedChanged(const QString& typed);

    // Whole seconds before a password is taken again, at most the longest
    // wait; 0 when it is taken.
    std::int64_t secondsToWait() const;
    std::optional<Date> waitUntil() const { return waitUntil_; }
    // The wait stored by earlier presentations and launches (the sheet comes up).
    void loadWait();

    enum class Submit { ignored, wrong, finished };
    Submit submitPassword(const QString& password);
    bool wrong() const { return wrong_; }

    // The lock was met: `onUnlock`, or the stored block switched off, unless
    // the settings lock still holds it or the stored lock is no longer the
    // one the user met. The sheet closes in every case.
    void finish();

  private:
    Date now() const;

    UnlockSheetServices services_;
    Block block_;
    UnlockPurpose purpose_;
    std::function<void()> onUnlock_;
    QString code_;
    std::optional<Date> waitUntil_;
    bool wrong_ = false;
};

} // namespace halvenmoor
