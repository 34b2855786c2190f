#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "HalvenmoorCore/model/AppChoice.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

class QWidget;

namespace halvenmoor {

// What the block editor needs from the rest of the app, and nothing more:
// the shell fills these in from the blocks store, the lock questions, the
// session monitor and the installed apps. A question that isn't set answers
// false or nothing; an action that isn't set does nothing.
struct BlockEditorServices {
    // The blocks store.
    std::function<std::optional<Block>(const Uuid& id)> storedBlock;
    std::function<bool(const Block& block, bool allowLocked, bool allowSiteLock)> save;
    std::function<bool(const Uuid& id)> remove;        // false: refused, the block is locked
    std::function<const std::vector<Block>&()> blocks; // the saved blocks, in store order
    // The limit the blocks would pass with a block saved, and the room left;
    // none when it fits.
    std::function<std::optional<BlocksOverflow>(const Block&)> overflow;
    // The blocks file couldn't be read whole: the store takes no change.
    std::function<bool()> held;

    // The lock questions, answered for now, and the block of the running
    // session; none: nothing is locked, on the system's clock.
    const LockQuestions* locks = nullptr;
    std::function<std::optional<SettingsLock>()> settingsLock; // none while none is set

    // Whether the daemon may ever close an app (the add-and-tighten test).
    std::function<bool(std::string_view bundleID)> canClose;
    // The apps that can be put into a block, sorted by name; `path` is the
    // app's desktop entry file. Called each time the Apps tab is shown.
    std::function<std::vector<AppChoice>()> installedApps;

    // The unlock sheets, over the editor's window.
    std::function<void(const Block& stored, QWidget* over)> unlockBlock;
    std::function<void(const QString& blockName, QWidget* over)> unlockSettings;
};

} // namespace halvenmoor
