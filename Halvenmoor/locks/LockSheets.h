#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

#include "Halvenmoor/locks/LockSheet.h"
#include "Halvenmoor/locks/LockSheetModel.h"
#include "Halvenmoor/locks/ObservableSettingsLockStore.h"
#include "Halvenmoor/locks/UnlockSheetModel.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/support/Date.h"

class QWidget;

namespace halvenmoor {

// Opens the lock and unlock sheets, each over the window of the widget it is
// asked from, deleted when it closes. Each sheet is drawn with fresh random
// text, so no two sheets show the same challenge. Main thread only.
class LockSheets {
  public:
    struct Services {
        LockSheetServices lockSheet;
        UnlockSheetServices unlockSheet;
        // The form of a place lock, made anew for each lock sheet.
        std::function<LockSheet::LocationForm()> locationForm;
        // Where meeting the settings lock opens the settings.
        QPointer<ObservableSettingsLockStore> settingsLock;
        // The time the locks are judged by: the settings open window starts
        // on its line.
        const LockQuestions* locks = nullptr;
    };

    explicit LockSheets(Services services);

    // The lock sheet: of a stored block without `onSave`, of the settings
    // lock with it.
    void openLockSheet(const Block& block, QWidget* over, LockSheetModel::OnSave onSave = {}) const;
    // The unlock sheet of a stored block: meeting its lock switches the
    // block off.
    void openUnlockSheet(const Block& block, QWidget* over) const;
    // The unlock sheet of the settings lock: meeting it opens the settings,
    // and the blocks it covers, for ten minutes. `name` replaces the sheet's
    // title when given; `closed` runs when the sheet closes, however it
    // closes.
    void openSettingsUnlock(UnlockPurpose purpose, const std::optional<QString>& name, QWidget* over,
                            std::function<void()> closed = {}) const;

  private:
    Services services_;
};

} // namespace halvenmoor
