#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QString>

#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/stores/OpenDecisions.h"

namespace halvenmoor {

// A short announcement of the notch island: it stays on show for its own
// time unless a newer one replaces it.
struct NotchPulse {
    // A session has just started.
    struct Started {
        Session session;
        bool operator==(const Started&) const = default;
    };
    // A site or app was blocked during the session.
    struct Blocked {
        BlockedEvent event;
        bool operator==(const Blocked&) const = default;
    };
    // The session has ended: its history record when the state carried it,
    // and the streak in days.
    struct Ended {
        std::optional<SessionRecord> record;
        std::int64_t streak = 0;
        bool operator==(const Ended&) const = default;
    };
    // A quick start failed: the sentence to show.
    struct Failed {
        QString text;
        bool operator==(const Failed&) const = default;
    };
    // A line with a second line, already translated, under a symbol.
    struct Milestone {
        QString icon;
        QString title;
        QString detail;
        bool operator==(const Milestone&) const = default;
    };
    // An offer to open the block that was just hit.
    struct Offer {
        OpenOffer offer;
        bool operator==(const Offer&) const = default;
    };
    // A quick start was asked for.
    struct Starting {
        bool operator==(const Starting&) const = default;
    };

    std::variant<Started, Blocked, Ended, Failed, Milestone, Offer, Starting> value;

    template <class Case> const Case* get() const { return std::get_if<Case>(&value); }
    template <class Case> bool is() const { return std::holds_alternative<Case>(value); }

    // Seconds on show: 4 for a start or a failure, 2.6 for a block, 7 for an
    // end, 3.5 for a milestone, 9 for an offer, 1.5 while starting.
    double duration() const;

    bool operator==(const NotchPulse&) const = default;
};

} // namespace halvenmoor
