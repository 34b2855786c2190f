#pragma once

#include <optional>
#include <string>

#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// Where one boot sits on the wall clock's time line: the moment it began, as
// the wall clock told it when the anchor was made. Time read through the
// anchor is that moment plus what the boot clock has counted since, so a
// later change of the wall clock moves it neither way, and an app that starts
// again within the same boot reads the same time line. A new boot (another
// identifier) gets a new anchor.
struct BootAnchor {
    // A wall clock within this many seconds of the time line is taken as it
    // reads: the anchor keeps whole seconds, and a moment the rest of the
    // system reads too (a schedule's end, a time shown) should come out
    // exactly while nobody has changed the clock.
    static constexpr double agreement = 2;

    std::string bootID;
    Date bootedAt; // in whole seconds, as state.json keeps dates

    // The anchor of the reading's boot, with the wall clock at `wall`.
    static BootAnchor at(Date wall, const BootReading& reading);

    // The reading's moment on this boot's time line; none for a reading of
    // another boot.
    std::optional<Date> timeAt(const BootReading& reading) const;
    // The clock's time on this boot's time line; none when the clock's boot
    // is another one or can't be told.
    std::optional<Date> timeOf(const Clock& clock) const;

    bool operator==(const BootAnchor&) const = default;
};

// {"bootID": text, "bootedAt": date}, both required.
Json toJson(const BootAnchor& anchor, const JsonCodec& codec);
void fromJson(const Json& json, BootAnchor& anchor, const JsonCodec& codec);

// The clock's time on the anchor's time line when there is one for the
// clock's boot and the wall clock has left it; the wall clock otherwise.
Date anchoredTime(const Clock& clock, const std::optional<BootAnchor>& anchor);

} // namespace halvenmoor
