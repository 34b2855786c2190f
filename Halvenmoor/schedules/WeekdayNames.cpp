#include "Halvenmoor/schedules/WeekdayNames.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor {

namespace {

QString weekdaySymbol(Weekday day, icu::DateFormatSymbols::DtWidthType width) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(icuLocaleName(AppLanguage::shared().current()).c_str());
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) {
        return QString::number(rawValue(day));
    }
    int32_t count = 0;
    // ICU's list starts with an empty entry, so Sunday (1) is at index 1.
    const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, width);
    const int index = rawValue(day);
    if (names == nullptr || index >= count) {
        return QString::number(index);
    }
    return QString(reinterpret_cast<const QChar*>(names[index].getBuffer()), names[index].length());
}

} // namespace

QString shortWeekdayName(Weekday day) {
    return weekdaySymbol(day, icu::DateFormatSymbols::ABBREVIATED);
}

QString veryShortWeekdayName(Weekday day) {
    return weekdaySymbol(day, icu::DateFormatSymbols::NARROW);
}

} // namespace halvenmoor
