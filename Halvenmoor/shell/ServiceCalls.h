#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "HalvenmoorCore/model/AppChoice.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/support/Uuid.h"

class QObject;

namespace halvenmoor {

class AppEnvironment;

// The calls several service bundles make of the environment, each made here
// once. Each reads the environment when called, not when made, so the
// bundles the environment makes while it is built can hold them.
std::function<const std::vector<Block>&()> storedBlocksCall(AppEnvironment& environment);
std::function<std::optional<Block>(const Uuid&)> storedBlockCall(AppEnvironment& environment);
std::function<bool(const Block&, bool allowLocked, bool allowSiteLock)>
saveBlockCall(AppEnvironment& environment);
// The limit saving a block would pass in the blocks store, and the room left.
std::function<std::optional<BlocksOverflow>(const Block&)> blocksOverflowCall(AppEnvironment& environment);
// The blocks file couldn't be read whole, so the store takes no change.
std::function<bool()> blocksHeldCall(AppEnvironment& environment);
// Location may be used at all times.
std::function<bool()> locationAllowedCall(AppEnvironment& environment);
// A fresh read of the daemon's state; `done` runs once the monitor has it,
// unless `context` is gone.
std::function<void(QObject* context, std::function<void()> done)> refreshCall(AppEnvironment& environment);
// A fresh scan of the apps that can be put into a block.
std::vector<AppChoice> scannedApps();

} // namespace halvenmoor
