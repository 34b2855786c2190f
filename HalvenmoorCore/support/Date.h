#pragma once

#include <compare>
#include <cstdint>

namespace halvenmoor {

// A moment in time as seconds since 2001-01-01T00:00:00Z, kept as a double so
// that the numeric date form of our files round-trips exactly.
struct Date {
    double sinceReference = 0;

    static constexpr double unixOffset = 978307200.0; // 2001-01-01 in Unix seconds
    // The span the files' dates can be written in, four-digit years only:
    // 0000-01-01T00:00:00Z up to, not including, 10000-01-01T00:00:00Z.
    static constexpr double earliestUnix = -62167219200.0;
    static constexpr double endUnix = 253402300800.0;

    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    static Date now();
    double unix() const { return sinceReference + unixOffset; }
    // Whether the moment lies in the years 0000 to 9999 (false for NaN). A
    // date outside them can't be saved, so it is refused where it comes in.
    bool hasFourDigitYear() const { return unix() >= earliestUnix && unix() < endUnix; }

    Date operator+(double seconds) const { return Date{sinceReference + seconds}; }
    Date operator-(double seconds) const { return Date{sinceReference - seconds}; }
    double operator-(Date other) const { return sinceReference - other.sinceReference; }
    Date& operator+=(double seconds) {
        sinceReference += seconds;
        return *this;
    }
    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;
};

} // namespace halvenmoor
