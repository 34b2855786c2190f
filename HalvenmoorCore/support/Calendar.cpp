#include "HalvenmoorCore/support/Calendar.h"

#include <cmath>
#include <mutex>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace halvenmoor {

namespace {

// ICU refuses or pins moments farther out than about ±5.8 million years; stay
// well inside so a wild date fails instead of being pinned.
constexpr double maxAbsoluteMillis = 1.8e17;

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string zoneId(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return utf8(id);
}

bool isUnknownZone(const icu::TimeZone& zone) {
    return zoneId(zone) == UCAL_UNKNOWN_ZONE_ID;
}

std::optional<UDate> toMillis(Date date) {
    const double millis = date.unix() * 1000.0;
    if (!std::isfinite(millis) || std::fabs(millis) > maxAbsoluteMillis) {
        return std::nullopt;
    }
    return millis;
}

Date fromMillis(UDate millis) {
    return Date::fromUnix(millis / 1000.0);
}

} // namespace

// The configured calendar is kept as a template and never touched after
// construction; every question works on its own clone, because an ICU
// calendar keeps scratch state even when only read.
struct Calendar::Impl {
    mutable std::mutex mutex;
    std::unique_ptr<icu::Calendar> prototype; // null when the zone or weekday was unusable

    explicit Impl(std::unique_ptr<icu::Calendar> calendar) : prototype(std::move(calendar)) {}

    std::unique_ptr<icu::Calendar> make() const {
        std::lock_guard lock(mutex);
        if (!prototype) {
            return nullptr;
        }
        return std::unique_ptr<icu::Calendar>(prototype->clone());
    }

    // A clone set to date, or null when either fails.
    std::unique_ptr<icu::Calendar> at(Date date) const {
        const auto millis = toMillis(date);
        if (!millis) {
            return nullptr;
        }
        auto calendar = make();
        if (!calendar) {
            return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(*millis, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        return calendar;
    }
};

namespace {

// Takes ownership of zone. Lenient, because ICU applies its skipped-wall-time
// rule only to lenient calendars; out-of-range fields are refused by the
// callers before they reach ICU instead.
std::unique_ptr<icu::Calendar> makeCalendar(icu::TimeZone* zone, int firstWeekday) {
    std::unique_ptr<icu::TimeZone> owned(zone);
    if (!owned || isUnknownZone(*owned) || firstWeekday < 1 || firstWeekday > 7) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(owned.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    calendar->setLenient(true);
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

std::optional<int> field(icu::Calendar& calendar, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    const int value = calendar.get(which, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return value;
}

// Sets the time of day on the calendar's current day and reads the moment back.
std::optional<Date> timeOfDay(icu::Calendar& calendar, int hour, int minute, int second) {
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    calendar.set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fromMillis(millis);
}

std::optional<Date> addDays(icu::Calendar& calendar, int days) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fromMillis(millis);
}

} // namespace

Calendar Calendar::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const std::string id = zone ? zoneId(*zone) : std::string("UTC");

    int firstWeekday = 1;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> localeCalendar(
        icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_SUCCESS(status) && localeCalendar) {
        const UCalendarDaysOfWeek first = localeCalendar->getFirstDayOfWeek(status);
        if (U_SUCCESS(status)) {
            firstWeekday = static_cast<int>(first);
        }
    }

    Calendar calendar("UTC", firstWeekday);
    calendar.timeZoneId_ = id;
    // When the host's zone can't be recognised ICU uses an unknown zone that
    // behaves as UTC; that is still the best answer the process has.
    icu::TimeZone* usable =
        zone && !isUnknownZone(*zone) ? zone.release() : icu::TimeZone::createTimeZone("UTC");
    calendar.impl_ = std::make_unique<Impl>(makeCalendar(usable, firstWeekday));
    return calendar;
}

Calendar::Calendar(const std::string& timeZoneId, int firstWeekday)
    : timeZoneId_(timeZoneId), firstWeekday_(firstWeekday),
      impl_(std::make_unique<Impl>(makeCalendar(
          icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId)), firstWeekday))) {}

Calendar::~Calendar() = default;

Calendar::Calendar(const Calendar& other)
    : timeZoneId_(other.timeZoneId_), firstWeekday_(other.firstWeekday_),
      impl_(std::make_unique<Impl>(other.impl_ ? other.impl_->make() : nullptr)) {}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) {
        Calendar copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;

std::optional<Calendar::Parts> Calendar::parts(Date date) const {
    if (!impl_) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    if (!calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    Parts parts;
    parts.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    parts.month = calendar->get(UCAL_MONTH, status) + 1;
    parts.day = calendar->get(UCAL_DATE, status);
    parts.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    parts.minute = calendar->get(UCAL_MINUTE, status);
    parts.second = calendar->get(UCAL_SECOND, status);
    parts.weekday = calendar->get(UCAL_DAY_OF_WEEK, status); // ICU counts Sunday = 1 too
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return parts;
}

std::optional<int> Calendar::weekday(Date date) const {
    if (!impl_) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    return calendar ? field(*calendar, UCAL_DAY_OF_WEEK) : std::nullopt;
}

std::optional<int> Calendar::hour(Date date) const {
    if (!impl_) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    return calendar ? field(*calendar, UCAL_HOUR_OF_DAY) : std::nullopt;
}

std::optional<int> Calendar::minute(Date date) const {
    if (!impl_) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    return calendar ? field(*calendar, UCAL_MINUTE) : std::nullopt;
}

std::optional<Date> Calendar::startOfDay(Date date) const {
    if (!impl_) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    // A day whose midnight was skipped starts at the first moment after the gap.
    return calendar ? timeOfDay(*calendar, 0, 0, 0) : std::nullopt;
}

std::optional<Date> Calendar::addingDays(Date date, int days) const {
    if (!impl_) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    // Adding a day field keeps the wall time, so a day may be 23 or 25 hours long.
    return calendar ? addDays(*calendar, days) : std::nullopt;
}

std::optional<std::pair<Date, Date>> Calendar::weekInterval(Date date) const {
    if (!impl_) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    if (!calendar) {
        return std::nullopt;
    }
    const auto weekdayOfDate = field(*calendar, UCAL_DAY_OF_WEEK);
    if (!weekdayOfDate) {
        return std::nullopt;
    }
    const int daysIntoWeek = (*weekdayOfDate - firstWeekday_ + 7) % 7;
    // Days are stepped at noon, a wall time no clock change skips, so the
    // step never slides into a neighbouring day.
    if (!timeOfDay(*calendar, 12, 0, 0) || !addDays(*calendar, -daysIntoWeek)) {
        return std::nullopt;
    }
    const auto start = timeOfDay(*calendar, 0, 0, 0);
    if (!start || !timeOfDay(*calendar, 12, 0, 0) || !addDays(*calendar, 7)) {
        return std::nullopt;
    }
    const auto end = timeOfDay(*calendar, 0, 0, 0);
    if (!end) {
        return std::nullopt;
    }
    return std::make_pair(*start, *end);
}

std::optional<Date> Calendar::settingTime(Date date, int hour, int minute, int second) const {
    if (!impl_ || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    auto calendar = impl_->at(date);
    return calendar ? timeOfDay(*calendar, hour, minute, second) : std::nullopt;
}

bool Calendar::isSameDay(Date a, Date b) const {
    const auto first = parts(a);
    const auto second = parts(b);
    return first && second && first->year == second->year && first->month == second->month &&
           first->day == second->day;
}

} // namespace halvenmoor
