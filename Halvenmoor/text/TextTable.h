#pragma once

#include <concepts>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor {

// A value put into a looked-up text: a text for "%@", a whole number for "%lld".
class TextArgument {
  public:
    TextArgument(const QString& text) : value_(text) {}
    TextArgument(const char* text) : value_(QString::fromUtf8(text)) {}
    TextArgument(const std::string& text) : value_(QString::fromStdString(text)) {}
    TextArgument(std::string_view text)
        : value_(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextArgument(T number)
        : value_(static_cast<qint64>(number)) {}

    bool isNumber() const { return std::holds_alternative<qint64>(value_); }
    qint64 number() const { return isNumber() ? std::get<qint64>(value_) : 0; }
    // Numbers always in Latin digits.
    QString text() const {
        return isNumber() ? QString::number(std::get<qint64>(value_)) : std::get<QString>(value_);
    }

  private:
    std::variant<QString, qint64> value_;
};

// One entry of a text table: a plain text, or one text per plural category
// of the language ("zero", "one", "two", "few", "many", "other"), chosen by a
// whole-number argument: `argument` (counted from 1), or the first number.
struct TextEntry {
    QString text;
    std::map<QString, QString> plural;
    int argument = 0;

    bool isPlural() const { return !plural.empty(); }
    bool operator==(const TextEntry&) const = default;
};

// A text table: the English text as key, the wording of one language as value.
// The file is one JSON object:
//   { "Home": "…", "%lld random words": { "one": "…", "other": "…", "argument": 1 } }
class TextTable {
  public:
    // Reads a table. A document that isn't a JSON object gives none; entries
    // that can't be read are left out and described in `problems`.
    static std::optional<TextTable> parse(const QByteArray& json, QStringList* problems = nullptr);

    const TextEntry* find(const QString& key) const;
    // Takes every entry of `other`, replacing entries of the same key.
    void overlay(const TextTable& other);
    const std::map<QString, TextEntry>& entries() const { return entries_; }

    // The entry's wording for these arguments, still with its placeholders.
    static QString select(const TextEntry& entry, AppLanguage::Choice language,
                          std::span<const TextArgument> arguments);

  private:
    std::map<QString, TextEntry> entries_;
};

// ICU's plural category of a whole number in a language: "one"/"other" in
// English; "zero", "one", "two", "few", "many" or "other" in Arabic.
QString pluralCategory(AppLanguage::Choice language, qint64 number);

// Fills "%@" with texts and "%lld" (also "%d", "%ld") with numbers, in turn,
// or by position ("%2$@", "%1$lld"); "%%" is a percent sign. A placeholder
// without an argument becomes nothing. With `isolateTexts`, each inserted
// text is wrapped in U+2068 … U+2069 so that it keeps its own direction.
QString formatText(const QString& format, std::span<const TextArgument> arguments, bool isolateTexts);

} // namespace halvenmoor
