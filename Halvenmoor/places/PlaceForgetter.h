#pragma once

#include <functional>

#include "Halvenmoor/places/PlacesStore.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// Forgets a saved place: it leaves every lock that names it first, then the
// places store, so that no lock is left naming a place that is gone.
class PlaceForgetter {
  public:
    struct Services {
        const LockQuestions* locks = nullptr;
        PlacesStore* places = nullptr;
        // Saves a block as any change is saved: refused while it is locked.
        std::function<bool(const Block&)> saveBlock;
        // The settings lock's new lock, and its open window's new end.
        std::function<void(const BlockLock&)> setSettingsLock;
        std::function<void(Date)> setSettingsOpenUntil;
    };

    explicit PlaceForgetter(Services services) : services_(std::move(services)) {}

    // False, changing nothing, while a lock in force holds the place, and
    // false, keeping the place, when a block that named it could not be saved.
    bool forget(const Uuid& place) const;

  private:
    Services services_;
};

} // namespace halvenmoor
