#include "HalvenmoorCore/control/ControlTime.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace halvenmoor {

namespace {

// About ±3 million years either side of 1970: far beyond any real date, and
// well inside what ICU and 64-bit arithmetic handle.
constexpr double maxUnixSeconds = 1e14;

std::unique_ptr<icu::TimeZone> makeZone(std::string_view id) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

bool isLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(std::int64_t y, std::int64_t m) {
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[static_cast<std::size_t>(m - 1)];
}

// Reads exactly `count` ASCII digits at `position`.
bool digits(std::string_view text, std::size_t& position, std::size_t count, std::int64_t& value) {
    if (position + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    position += count;
    return true;
}

bool literal(std::string_view text, std::size_t& position, char c) {
    if (position < text.size() && text[position] == c) {
        ++position;
        return true;
    }
    return false;
}

} // namespace

std::string ControlTime::currentTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::string id = "UTC";
    if (zone) {
        icu::UnicodeString name;
        zone->getID(name);
        id.clear();
        name.toUTF8String(id);
    }
    return id;
}

std::string ControlTime::internetText(Date date, std::string_view timeZone) {
    double unix = date.unix();
    if (std::isnan(unix)) {
        unix = 0;
    }
    unix = std::fmax(-maxUnixSeconds, std::fmin(maxUnixSeconds, unix));
    const auto seconds = static_cast<std::int64_t>(std::floor(unix));

    std::int64_t offset = 0; // seconds east of UTC
    if (const auto zone = makeZone(timeZone)) {
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone->getOffset(static_cast<UDate>(seconds) * 1000.0, false, raw, dst, status);
        if (U_SUCCESS(status)) {
            offset = floorDiv(static_cast<std::int64_t>(raw) + dst, 1000);
        }
    }

    const std::int64_t local = seconds + offset;
    const std::int64_t days = floorDiv(local, 86400);
    const std::int64_t timeOfDay = local - days * 86400;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    civilFromDays(days, year, month, day);

    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", year < 0 ? "-" : "",
                  static_cast<long long>(year < 0 ? -year : year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(timeOfDay / 3600),
                  static_cast<long long>(timeOfDay % 3600 / 60), static_cast<long long>(timeOfDay % 60));
    std::string text = buffer;
    if (offset == 0) {
        text += 'Z';
    } else {
        const std::int64_t magnitude = offset < 0 ? -offset : offset;
        std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", offset < 0 ? '-' : '+',
                      static_cast<long long>(magnitude / 3600),
                      static_cast<long long>(magnitude % 3600 / 60));
        text += buffer;
    }
    return text;
}

std::optional<Date> ControlTime::readInternet(std::string_view text) {
    std::size_t at = 0;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    if (!digits(text, at, 4, year) || !literal(text, at, '-') || !digits(text, at, 2, month) ||
        !literal(text, at, '-') || !digits(text, at, 2, day) || !literal(text, at, 'T') ||
        !digits(text, at, 2, hour) || !literal(text, at, ':') || !digits(text, at, 2, minute) ||
        !literal(text, at, ':') || !digits(text, at, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    double fraction = 0;
    if (literal(text, at, '.')) {
        const std::size_t first = at;
        double scale = 0.1;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first) {
            return std::nullopt;
        }
        // Moments are kept to the millisecond, as the system formatter does.
        fraction = std::floor(fraction * 1000) / 1000;
    }
    std::int64_t offset = 0;
    if (literal(text, at, 'Z')) {
        offset = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const bool west = text[at] == '-';
        ++at;
        std::int64_t offsetHours = 0;
        std::int64_t offsetMinutes = 0;
        if (!digits(text, at, 2, offsetHours) || !literal(text, at, ':') ||
            !digits(text, at, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (west ? -1 : 1);
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const std::int64_t unix =
        daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return Date::fromUnix(static_cast<double>(unix) + fraction);
}

std::optional<Date> ControlTime::readLocal(std::string_view text, std::string_view timeZone) {
    static constexpr std::array<const char*, 4> patterns = {"yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm",
                                                            "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"};
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (const char* pattern : patterns) {
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat format(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        auto zone = makeZone(timeZone);
        if (!zone) {
            return std::nullopt;
        }
        // A wall time the clocks go back over is its first occurrence, as
        // everywhere else in the app.
        auto calendar =
            std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        format.adoptCalendar(calendar.release());
        format.setLenient(false);
        icu::ParsePosition position(0);
        const UDate millis = format.parse(unicode, position);
        if (position.getErrorIndex() < 0 && position.getIndex() == unicode.length() &&
            position.getIndex() > 0 && std::isfinite(millis)) {
            return Date::fromUnix(millis / 1000.0);
        }
    }
    return std::nullopt;
}

std::optional<Date> ControlTime::day(const Calendar& calendar, std::int64_t year, std::int64_t month,
                                     std::int64_t day) {
    // Beyond these the calendar's own arithmetic would overflow; no day a
    // chat means lies out there.
    if (year < -1000000 || year > 1000000 || month < -12000000 || month > 12000000 || day < -400000000 ||
        day > 400000000) {
        return std::nullopt;
    }
    auto zone = makeZone(calendar.timeZoneId());
    if (!zone) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar gregorian(zone.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    gregorian.setLenient(true);
    gregorian.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    gregorian.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    gregorian.clear();
    gregorian.set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(year));
    gregorian.set(UCAL_MONTH, static_cast<int32_t>(month - 1));
    gregorian.set(UCAL_DATE, static_cast<int32_t>(day));
    gregorian.set(UCAL_HOUR_OF_DAY, 0);
    gregorian.set(UCAL_MINUTE, 0);
    gregorian.set(UCAL_SECOND, 0);
    gregorian.set(UCAL_MILLISECOND, 0);
    const UDate millis = gregorian.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis) || std::fabs(millis) > maxUnixSeconds * 1000) {
        return std::nullopt;
    }
    return Date::fromUnix(millis / 1000.0);
}

} // namespace halvenmoor
