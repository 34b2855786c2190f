#include "Halvenmoor/text/Formatters.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>
#include <vector>

namespace halvenmoor {

namespace {

icu::UnicodeString toUnicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale localeOf(AppLanguage::Choice language) {
    return icu::Locale::createFromName(icuLocaleName(language).c_str());
}

UDate udate(Date date) {
    return date.unix() * 1000.0;
}

// A formatter is made for each call: the time zone and the locale's region
// follow the system, and these are not on any hot path.
QString formatWith(std::unique_ptr<icu::DateFormat> format, Date date) {
    if (!format) {
        return {};
    }
    icu::UnicodeString out;
    format->format(udate(date), out);
    return fromUnicode(out);
}

QString styled(AppLanguage::Choice language, Date date, icu::DateFormat::EStyle dateStyle,
               icu::DateFormat::EStyle timeStyle) {
    return formatWith(std::unique_ptr<icu::DateFormat>(
                          icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, localeOf(language))),
                      date);
}

QString skeleton(AppLanguage::Choice language, Date date, const char* fields) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeOf(language);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return {};
    }
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(fields), status);
    if (U_FAILURE(status)) {
        return {};
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    return formatWith(std::move(format), date);
}

} // namespace

namespace formatters {

QString integer(AppLanguage::Choice language, qint64 number) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = icu::number::NumberFormatter::withLocale(localeOf(language))
                                       .precision(icu::number::Precision::integer())
                                       .formatInt(number, status)
                                       .toString(status);
    return U_FAILURE(status) ? QString::number(number) : fromUnicode(out);
}

QString list(AppLanguage::Choice language, const QStringList& items) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        localeOf(language), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status)) {
        return items.join(QStringLiteral(", "));
    }
    std::vector<icu::UnicodeString> parts;
    parts.reserve(static_cast<std::size_t>(items.size()));
    for (const QString& item : items) {
        parts.push_back(toUnicode(item));
    }
    icu::UnicodeString out;
    formatter->format(parts.data(), static_cast<int32_t>(parts.size()), out, status);
    return U_FAILURE(status) ? items.join(QStringLiteral(", ")) : fromUnicode(out);
}

QString time(AppLanguage::Choice language, Date date) {
    return styled(language, date, icu::DateFormat::kNone, icu::DateFormat::kShort);
}

QString date(AppLanguage::Choice language, Date date) {
    return styled(language, date, icu::DateFormat::kMedium, icu::DateFormat::kNone);
}

QString dateTime(AppLanguage::Choice language, Date date) {
    return styled(language, date, icu::DateFormat::kMedium, icu::DateFormat::kShort);
}

QString weekdayDateTime(AppLanguage::Choice language, Date date) {
    return skeleton(language, date, "EEEEMMMdjm");
}

QString hour(AppLanguage::Choice language, Date date) {
    return skeleton(language, date, "j");
}

QString weekday(AppLanguage::Choice language, int weekday, WeekdayWidth width) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(localeOf(language), status);
    if (U_FAILURE(status) || weekday < 1 || weekday > 7) {
        return {};
    }
    int32_t count = 0;
    // ICU's list starts with an empty entry, so Sunday = 1 indexes it as is.
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE,
                            width == WeekdayWidth::full     ? icu::DateFormatSymbols::WIDE
                            : width == WeekdayWidth::short_ ? icu::DateFormatSymbols::ABBREVIATED
                                                            : icu::DateFormatSymbols::NARROW);
    return weekday < count ? fromUnicode(names[weekday]) : QString();
}

} // namespace formatters

QString formattedInteger(qint64 number) {
    return formatters::integer(AppLanguage::shared().current(), number);
}

QString formattedList(const QStringList& items) {
    return formatters::list(AppLanguage::shared().current(), items);
}

QString formattedTime(Date date) {
    return formatters::time(AppLanguage::shared().current(), date);
}

QString formattedDate(Date date) {
    return formatters::date(AppLanguage::shared().current(), date);
}

QString formattedDateTime(Date date) {
    return formatters::dateTime(AppLanguage::shared().current(), date);
}

QString formattedWeekdayDateTime(Date date) {
    return formatters::weekdayDateTime(AppLanguage::shared().current(), date);
}

QString formattedHour(Date date) {
    return formatters::hour(AppLanguage::shared().current(), date);
}

QString weekdayName(int weekday) {
    return formatters::weekday(AppLanguage::shared().current(), weekday, WeekdayWidth::full);
}

QString shortWeekdayName(int weekday) {
    return formatters::weekday(AppLanguage::shared().current(), weekday, WeekdayWidth::short_);
}

QString veryShortWeekdayName(int weekday) {
    return formatters::weekday(AppLanguage::shared().current(), weekday, WeekdayWidth::veryShort);
}

} // namespace halvenmoor
