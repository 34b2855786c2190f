#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include <QString>

#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/TextTable.h"

namespace halvenmoor {

// The one text lookup of the app. `key` is the English text, with "%@" where
// a text goes and "%lld" where a whole number goes; the wording of the
// current language (the snapshot) comes from its text table, with the
// arguments filled in: numbers in Latin digits, texts isolated from the
// surrounding direction in Arabic. `table` names another table than the
// default one ("Onboarding"). A key of the default table that the "Linux"
// table holds takes that table's wording: its English differs from the key.
// A key missing from the table gives the English text with its values
// filled in. Callable from any thread.
QString localized(const QString& key, std::initializer_list<TextArgument> arguments = {},
                  const QString& table = QString());

// `localized` for a key written in the code, in the default table.
inline QString text(const char* key, std::initializer_list<TextArgument> arguments = {}) {
    return localized(QString::fromUtf8(key), arguments);
}

// A text kept to be shown later (a note, an error), worded anew in the
// language of the moment each time it is read, so that it follows a change
// of language like the texts a view looks up itself.
class LocalizedText {
  public:
    LocalizedText() = default;
    // Made by `wording` at each reading.
    explicit LocalizedText(std::function<QString()> wording) : wording_(std::move(wording)) {}

    // `localized(key, arguments, table)` at each reading.
    static LocalizedText lookedUp(const QString& key, std::initializer_list<TextArgument> arguments = {},
                                  const QString& table = QString());
    // Words that are the same in every language: a name, a system's message.
    static LocalizedText verbatim(const QString& words);

    QString text() const { return wording_ ? wording_() : QString(); }
    bool isEmpty() const { return text().isEmpty(); }
    // The same words in the language of the moment.
    bool operator==(const LocalizedText& other) const { return text() == other.text(); }

  private:
    std::function<QString()> wording_;
};

// Told of each key that `localized` didn't find in its table: the key, the
// language and the table's name (empty for the default table). Called on
// the thread of the lookup. None is set in the app; tests set one to catch
// a text that a table lacks.
using MissingTextObserver =
    std::function<void(const QString& key, AppLanguage::Choice language, const QString& table)>;
void setMissingTextObserver(MissingTextObserver observer);

// A text without arguments in a given language rather than the app's.
QString localizedFor(AppLanguage::Choice language, const QString& key, const QString& table = QString());

// The name of the table of wordings that differ from their keys.
QString linuxTable();

// The same lookup in a given table and language (tests, and callers that
// hold the language already). A null table gives the key itself.
QString localizedIn(const TextTable* table, AppLanguage::Choice language, const QString& key,
                    std::span<const TextArgument> arguments);

// The text table of a language from a resource folder: "text/<code>.json"
// for the default table, "text/<code>.<table>.json" for a named one. A
// language without its own file uses the English one; none when neither can
// be read.
std::optional<TextTable> loadTextTable(const std::filesystem::path& resources, AppLanguage::Choice language,
                                       const QString& table = QString());

// The text wrapped in U+2068 (first strong isolate) and U+2069 (pop
// directional isolate) while the language is Arabic, else unchanged; for web
// addresses and names put inside sentences. Callable from any thread.
QString bidiIsolated(const QString& text);

// Upper-cased (locale-independent) unless the language is Arabic; titles.
QString uppercasedUnlessArabic(const QString& text);

} // namespace halvenmoor
