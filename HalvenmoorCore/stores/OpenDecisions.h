#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/stores/OpenPasses.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// A block's open state: a pass runs, it can be opened now, no opens are left
// today, or a session runs and opens wait for its end.
struct OpenState {
    struct Open {
        Date until;
        double length = 0; // seconds of one full pass
        bool operator==(const Open&) const = default;
    };
    struct Available {
        std::int64_t left = 0;
        std::int64_t of = 0;
        std::int64_t minutes = 0;
        bool operator==(const Available&) const = default;
    };
    struct Spent {
        bool operator==(const Spent&) const = default;
    };
    struct Paused {
        bool operator==(const Paused&) const = default;
    };
    std::variant<Open, Available, Spent, Paused> value;

    template <class Case> const Case* get() const { return std::get_if<Case>(&value); }
    bool operator==(const OpenState&) const = default;
};

// An offer to open a block whose website or app was just blocked.
struct OpenOffer {
    Uuid blockID;
    std::string what; // the blocked app's name, else the block's
    std::int64_t minutes = 0;
    std::int64_t left = 0;
    std::int64_t total = 0;
    bool operator==(const OpenOffer&) const = default;
};

// The running pass that ends first.
struct OpenPass {
    Uuid blockID;
    std::string name;
    Date until;
    double length = 0;
    bool operator==(const OpenPass&) const = default;
};

// The pure decisions over the blocks, where the machine is, whether a
// session runs and the timed opens. Seconds an ended pass keeps its block
// from being offered again: offerQuiet.
class OpenDecisions {
  public:
    static constexpr double offerQuiet = 20;

    OpenDecisions(const std::vector<Block>& blocks, const PlacePresence& presence, bool sessionActive,
                  const OpenPasses& passes)
        : blocks_(blocks), presence_(presence), sessionActive_(sessionActive), passes_(passes) {}

    std::optional<OpenState> state(const Block& block, Date now) const;
    std::optional<OpenOffer> offer(const std::optional<std::string>& blockName,
                                   const std::optional<std::string>& bundleID, Date now) const;
    std::optional<OpenPass> firstPass(Date now) const;
    // The block's place rule (if it has one) is in force here.
    bool placeApplies(const Block& block) const;

  private:
    const std::vector<Block>& blocks_;
    const PlacePresence& presence_;
    bool sessionActive_;
    const OpenPasses& passes_;
};

} // namespace halvenmoor
