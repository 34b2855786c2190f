#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "Halvenmoor/opens/ObservableOpenPasses.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/stores/OpenDecisions.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// Where the app decides its timed opens: a block's open state, granting a
// pass, the count of opens left, offering an open when a page or app was
// just blocked, and telling that a pass is about to end. Reads the blocks,
// where the machine is and whether a session runs afresh on each question.
// Main thread only.
class TimedOpens {
  public:
    struct Services {
        ObservableOpenPasses* passes = nullptr;
        std::function<const std::vector<Block>&()> blocks;
        std::function<const PlacePresence&()> presence;
        std::function<bool()> sessionRuns;
        std::shared_ptr<const Clock> clock;
        // Shows an offer to open a block (the notch).
        std::function<void(OpenOffer)> offer;
        // Tells that a pass has a minute left (the notch and a notification).
        std::function<void(const QString& title, const QString& detail)> announceEnding;
    };

    // App events up to the clock's time now are never offered an open.
    explicit TimedOpens(Services services);

    std::optional<OpenState> state(const Block& block, Date now) const;
    std::optional<OpenOffer> offer(const std::optional<std::string>& blockName,
                                   const std::optional<std::string>& bundleID) const;
    // Starts a pass when the block's open state is available.
    bool open(const Uuid& block);
    void close(const Uuid& block);
    // The running pass that ends first.
    std::optional<OpenPass> firstPass(Date now) const;
    // A pass runs now.
    bool passRuns() const;
    // The opens left today of the enabled block of that name with an
    // allowance that applies here; none during a session.
    std::optional<int> opensLeft(const std::string& blockName) const;

    // A page was blocked by a named block: an offer to open it, if it has one.
    void pageBlocked(const std::string& blockName);
    // The newest app the daemon closed since the last look: an offer to open
    // its block, if it has one.
    void offerForClosedApp(const DaemonState& state);
    Date offeredUpTo() const { return offeredUpTo_; }
    // A pass has a minute left: told, when its block still applies.
    void passEnding(const Uuid& block);
    // The passes' warnings and expiry, at the clock's time.
    void tick();
    // Forgets the usage of blocks that are gone.
    void keepOnly(const std::vector<Block>& blocks);

  private:
    OpenDecisions decisions() const;
    std::optional<Block> block(const Uuid& id) const;

    Services services_;
    Date offeredUpTo_;
};

} // namespace halvenmoor
