#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QIcon>
#include <QString>
#include <QWidget>

#include "Halvenmoor/sessions/SessionServices.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// What the session screens read besides the session model: the daemon's
// state as the app last saw it, the blocks and the browsers.
struct SessionViewServices {
    SessionServices session;
    std::function<const DaemonState&()> state;
    // The moment of the app's last look at the daemon.
    std::function<Date()> now;
    // Read for short waits, which no change of the wall clock moves; none:
    // the system's.
    std::shared_ptr<const Clock> clock;
    std::function<const std::vector<Block>&()> blocks;
    // A browser of the installed ones is connected.
    std::function<bool()> browserConnected;
    // Why websites may not be blocked now, if they may not.
    std::function<std::optional<QString>()> browserWarning;
    // The picture of a block's icon name, for menus.
    std::function<QIcon(const QString& icon)> blockIcon;
    // A Locked start has been confirmed once on this machine; and recording that.
    std::function<bool()> lockedExplained;
    std::function<void()> setLockedExplained;
    // A field that takes typing key by key only, under `parent`: `typed`
    // gets each change it takes, `left` follows the user leaving its window.
    // The returned setter replaces its text.
    struct TypingField {
        QWidget* widget = nullptr;
        std::function<void(const QString&)> setText;
    };
    std::function<TypingField(QWidget* parent, std::function<void(const QString&)> typed,
                              std::function<void()> left)>
        typingField;
};

} // namespace halvenmoor
