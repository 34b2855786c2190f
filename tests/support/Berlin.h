#pragma once

// The calendar of tests whose hours and weekdays are Berlin's, whatever the
// machine's zone: a zone with clock changes, on the last Sundays of March
// (23 hours) and October (25 hours), and weeks that start on Monday.

#include "HalvenmoorCore/support/Calendar.h"

namespace halvenmoor::testing {

inline const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin", 2);
    return calendar;
}

} // namespace halvenmoor::testing
