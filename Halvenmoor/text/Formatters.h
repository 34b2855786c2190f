#pragma once

#include <QString>
#include <QStringList>

#include "Halvenmoor/text/AppLanguage.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// Dates and lists in the app's language (AppLanguage::shared()), with the
// user's region, time zone and calendar, and always Latin digits.

// A whole number with the language's grouping ("1,460"), in Latin digits.
QString formattedInteger(qint64 number);
// "apples, pears, and plums": a list of type "and", standard width.
QString formattedList(const QStringList& items);
// The time of day, short ("2:30 PM").
QString formattedTime(Date date);
// The date, abbreviated ("Mar 5, 2024").
QString formattedDate(Date date);
// The abbreviated date and the short time.
QString formattedDateTime(Date date);
// Weekday in full, abbreviated month, day, hour and minute.
QString formattedWeekdayDateTime(Date date);
// The hour alone, with an abbreviated am/pm where the locale uses one.
QString formattedHour(Date date);

// The name of a weekday (1 = Sunday ... 7 = Saturday): in full ("Friday"),
// short ("Fri") for a column, or its shortest form ("F") for a chip.
enum class WeekdayWidth { full, short_, veryShort };
QString weekdayName(int weekday);
QString shortWeekdayName(int weekday);
QString veryShortWeekdayName(int weekday);

// The same formatters for a given language (tests, and callers that must not
// depend on the shared instance).
namespace formatters {
QString integer(AppLanguage::Choice language, qint64 number);
QString list(AppLanguage::Choice language, const QStringList& items);
QString time(AppLanguage::Choice language, Date date);
QString date(AppLanguage::Choice language, Date date);
QString dateTime(AppLanguage::Choice language, Date date);
QString weekdayDateTime(AppLanguage::Choice language, Date date);
QString hour(AppLanguage::Choice language, Date date);
QString weekday(AppLanguage::Choice language, int weekday, WeekdayWidth width);
} // namespace formatters

} // namespace halvenmoor
