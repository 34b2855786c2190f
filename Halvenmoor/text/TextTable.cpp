/*
 * Reads wordings from JSON, picks the one that fits the arguments and fills the arguments in.
 * parse builds the map; find then gives an entry, select settles its plural form, and the result
 * still holds the placeholders that formatText replaces. Selection leans on a rule that parsing
 * enforces: a plural entry has an "other" form to fall back on. The plural rules are shared by all
 * callers and made at first use.
 */
#include "Halvenmoor/text/TextTable.h"

#include <memory>
#include <mutex>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace halvenmoor {

namespace {

const QStringList& pluralCategories() {
    static const QStringList categories{QStringLiteral("zero"), QStringLiteral("one"),
                                        QStringLiteral("two"),  QStringLiteral("few"),
                                        QStringLiteral("many"), QStringLiteral("other")};
    return categories;
}

std::optional<TextEntry> readEntry(const QString& key, const QJsonValue& value, QStringList* problems) {
    // Notes the problem if the caller wants a list, and gives the empty result, so that each
    // failed check can report and leave in one statement.
    auto problem = [&](const QString& what) {
        if (problems != nullptr) {
            problems->append(QStringLiteral("\"%1\": %2").arg(key, what));
        }
        return std::nullopt;
    };
    TextEntry entry;
    if (value.isString()) {
        entry.text = value.toString();
        return entry;
    }
    if (!value.isObject()) {
        return problem(QStringLiteral("the wording must be a text or an object of plural forms"));
    }
    const QJsonObject forms = value.toObject();
    for (auto it = forms.begin(); it != forms.end(); ++it) {
        if (it.key() == QLatin1String("argument")) {
            const double position = it.value().toDouble(-1);
            // The range is checked before the cast, so the conversion to int can't overflow. A
            // fraction fails the last test: 1.5 becomes 1, which differs from 1.5.
            if (!it.value().isDouble() || position < 1 || position > 9 ||
                position != static_cast<int>(position)) {
                return problem(QStringLiteral("\"argument\" must be a whole number from 1 to 9"));
            }
            entry.argument = static_cast<int>(position);
            continue;
        }
        if (!pluralCategories().contains(it.key())) {
            return problem(QStringLiteral("unknown plural form \"%1\"").arg(it.key()));
        }
        if (!it.value().isString()) {
            return problem(QStringLiteral("the form \"%1\" must be a text").arg(it.key()));
        }
        entry.plural[it.key()] = it.value().toString();
    }
    // select reads this form with at(), which throws when it is absent. An empty object, or one
    // with only "argument", is turned away here too, so a plural entry that passes has at least
    // one form.
    if (!entry.plural.contains(QStringLiteral("other"))) {
        return problem(QStringLiteral("plural forms need \"other\""));
    }
    return entry;
}

// ICU's rules, made once per language; selecting is a const call, safe from
// any thread.
const icu::PluralRules* pluralRules(AppLanguage::Choice language) {
    static std::once_flag once;
    static std::unique_ptr<icu::PluralRules> english;
    static std::unique_ptr<icu::PluralRules> arabic;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        english.reset(icu::PluralRules::forLocale(icu::Locale("en"), status));
        // A failure leaves the pointer null for good, since this block runs once; pluralCategory
        // then answers "other".
        if (U_FAILURE(status)) {
            english.reset();
        }
        status = U_ZERO_ERROR;
        arabic.reset(icu::PluralRules::forLocale(icu::Locale("ar"), status));
        if (U_FAILURE(status)) {
            arabic.reset();
        }
    });
    // Every language but Arabic gets the English rules.
    return language == AppLanguage::Choice::arabic ? arabic.get() : english.get();
}

} // namespace

std::optional<TextTable> TextTable::parse(const QByteArray& json, QStringList* problems) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (problems != nullptr) {
            problems->append(
                error.error != QJsonParseError::NoError
                    ? QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset)
                    : QStringLiteral("the table must be a JSON object"));
        }
        return std::nullopt;
    }
    TextTable table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // An unreadable entry is skipped and the loop goes on, so one bad wording doesn't cost the
        // rest of the table.
        if (auto entry = readEntry(it.key(), it.value(), problems)) {
            table.entries_.emplace(it.key(), std::move(*entry));
        }
    }
    return table;
}

void TextTable::overlay(const TextTable& other) {
    for (const auto& [key, entry] : other.entries_) {
        // The entry is replaced whole, not form by form: a plain text laid over a plural entry
        // removes all its forms.
        entries_.insert_or_assign(key, entry);
    }
}

const TextEntry* TextTable::find(const QString& key) const {
    const auto it = entries_.find(key);
    // The pointer leads into this table's map. Adding other keys leaves it valid, but overlay can
    // change the entry it points to, and it must not outlive the table.
    return it == entries_.end() ? nullptr : &it->second;
}

QString TextTable::select(const TextEntry& entry, AppLanguage::Choice language,
                          std::span<const TextArgument> arguments) {
    if (!entry.isPlural()) {
        return entry.text;
    }
    std::optional<qint64> count;
    if (entry.argument > 0) {
        const auto index = static_cast<std::size_t>(entry.argument - 1);
        // If the named argument is missing or is a text, the count stays empty and "other" is
        // used; the remaining arguments aren't searched.
        if (index < arguments.size() && arguments[index].isNumber()) {
            count = arguments[index].number();
        }
    } else {
        for (const TextArgument& argument : arguments) {
            if (argument.isNumber()) {
                count = argument.number();
                break;
            }
        }
    }
    const QString category = count ? pluralCategory(language, *count) : QStringLiteral("other");
    const auto form = entry.plural.find(category);
    // A category that the entry lacks also falls back: 2 is "two" in Arabic, so an entry with just
    // "one" and "other" gives "other".
    return form != entry.plural.end() ? form->second : entry.plural.at(QStringLiteral("other"));
}

QString pluralCategory(AppLanguage::Choice language, qint64 number) {
    const icu::PluralRules* rules = pluralRules(language);
    if (rules == nullptr) {
        return QStringLiteral("other");
    }
    // The double overload takes counts beyond 32 bits; whole numbers are exact in it up to 2^53.
    const icu::UnicodeString keyword = rules->select(static_cast<double>(number));
    return QString(reinterpret_cast<const QChar*>(keyword.getBuffer()), keyword.length());
}

QString formatText(const QString& format, std::span<const TextArgument> arguments, bool isolateTexts) {
    // The format is read once from left to right and inserted values go straight to the result, so
    // a "%@" inside an argument is not replaced in turn.
    QString result;
    result.reserve(format.size() + 16);
    std::size_t next = 0; // the argument of the next placeholder without a position
    const qsizetype length = format.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= length) {
            result.append(c);
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        // %[n$][h|l|ll|q|z|j|t](@|d|i|u)
        qsizetype j = i + 1;
        std::optional<std::size_t> position;
        qsizetype digitsEnd = j;
        // isDigit also accepts digits of other scripts; the limit of 128 keeps to 0 to 9.
        while (digitsEnd < length && format[digitsEnd].isDigit() && format[digitsEnd].unicode() < 128) {
            ++digitsEnd;
        }
        // Digits are a position only when "$" follows: "%2$@" gives index 1. In "%5d" they are not
        // consumed, so the check below finds "5" and the whole run stays as text.
        if (digitsEnd > j && digitsEnd < length && format[digitsEnd] == QLatin1Char('$')) {
            const int value = QStringView(format).mid(j, digitsEnd - j).toInt();
            if (value >= 1) {
                position = static_cast<std::size_t>(value - 1);
            }
            j = digitsEnd + 1;
        }
        while (j < length && QStringLiteral("hlqzjt").contains(format[j])) {
            ++j;
        }
        if (j >= length || !QStringLiteral("@diu").contains(format[j])) {
            result.append(c); // not a placeholder: keep the text as it stands
            continue;
        }
        const bool isText = format[j] == QLatin1Char('@');
        // A position doesn't advance the running index: in "%2$@ %@" the second placeholder takes
        // the first argument.
        const std::size_t index = position ? *position : next++;
        if (index < arguments.size()) {
            const TextArgument& argument = arguments[index];
            if (isText && !argument.isNumber() && isolateTexts) {
                result.append(QChar(0x2068));
                result.append(argument.text());
                result.append(QChar(0x2069));
            } else {
                result.append(argument.text());
            }
        }
        // Stops on the placeholder's last character; the loop's own step moves past it.
        i = j;
    }
    return result;
}

} // namespace halvenmoor
