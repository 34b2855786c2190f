#pragma once

#include <compare>
#include <cstdint>

namespace halvenmoor {

// A moment in time as seconds since 2001-01-01T00:00:00Z, kept as a double so
// that the numeric date form of our files round-trips exactly.
struct Date {
    double sinceReference = 0;

    static constexpr double unixOffset = 978307200.0; // 2001-01-01 in Unix seconds

    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    static Date now();
    double unix() const { return sinceReference + unixOffset; }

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
