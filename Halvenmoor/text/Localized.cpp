#include "Halvenmoor/text/Localized.h"

#include <map>
#include <mutex>
#include <utility>

#include <QFile>
#include <QtDebug>

#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

namespace {

QString tableFileName(AppLanguage::Choice language, const QString& table) {
    const QString code = AppLanguage::rawValue(language);
    return table.isEmpty() ? code + QStringLiteral(".json")
                           : code + QLatin1Char('.') + table + QStringLiteral(".json");
}

std::optional<TextTable> readTableFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringList problems;
    auto table = TextTable::parse(file.readAll(), &problems);
    for (const QString& problem : problems) {
        qWarning("Text table %s: %s", qPrintable(file.fileName()), qPrintable(problem));
    }
    return table;
}

// The tables in use, each read once per process from the resource folder.
// The default table takes the Linux wordings over its own once, here, so a
// lookup stays one search.
const TextTable* cachedTable(AppLanguage::Choice language, const QString& table) {
    static std::mutex mutex;
    static std::map<std::pair<AppLanguage::Choice, QString>, std::optional<TextTable>> tables;
    const std::lock_guard lock(mutex);
    auto key = std::make_pair(language, table);
    auto it = tables.find(key);
    if (it == tables.end()) {
        std::optional<TextTable> loaded = loadTextTable(resourceDirectory(), language, table);
        if (loaded && table.isEmpty()) {
            if (const auto wordings = loadTextTable(resourceDirectory(), language, linuxTable())) {
                loaded->overlay(*wordings);
            }
        }
        it = tables.emplace(key, std::move(loaded)).first;
    }
    return it->second ? &*it->second : nullptr;
}

std::mutex& observerMutex() {
    static std::mutex mutex;
    return mutex;
}

MissingTextObserver& missingTextObserver() {
    static MissingTextObserver observer;
    return observer;
}

void reportMissing(const TextTable* table, const QString& key, AppLanguage::Choice language,
                   const QString& tableName) {
    if (table != nullptr && table->find(key) != nullptr) {
        return;
    }
    MissingTextObserver observer;
    {
        const std::lock_guard lock(observerMutex());
        observer = missingTextObserver();
    }
    if (observer) {
        observer(key, language, tableName);
    }
}

// The lookup of `localized`, in the language of the moment.
QString lookUpText(const QString& key, std::span<const TextArgument> arguments, const QString& table) {
    const AppLanguage::Choice language = AppLanguage::snapshot();
    const TextTable* texts = cachedTable(language, table);
    reportMissing(texts, key, language, table);
    return localizedIn(texts, language, key, arguments);
}

} // namespace

void setMissingTextObserver(MissingTextObserver observer) {
    const std::lock_guard lock(observerMutex());
    missingTextObserver() = std::move(observer);
}

std::optional<TextTable> loadTextTable(const std::filesystem::path& resources, AppLanguage::Choice language,
                                       const QString& table) {
    const std::filesystem::path folder = resources / "text";
    if (auto own = readTableFile(folder / tableFileName(language, table).toStdString())) {
        return own;
    }
    if (language != AppLanguage::Choice::english) {
        return readTableFile(folder / tableFileName(AppLanguage::Choice::english, table).toStdString());
    }
    return std::nullopt;
}

QString localizedIn(const TextTable* table, AppLanguage::Choice language, const QString& key,
                    std::span<const TextArgument> arguments) {
    const TextEntry* entry = table != nullptr ? table->find(key) : nullptr;
    const QString wording = entry != nullptr ? TextTable::select(*entry, language, arguments) : key;
    return formatText(wording, arguments, language == AppLanguage::Choice::arabic);
}

QString localized(const QString& key, std::initializer_list<TextArgument> arguments, const QString& table) {
    return lookUpText(key, std::span<const TextArgument>(arguments.begin(), arguments.size()), table);
}

LocalizedText LocalizedText::lookedUp(const QString& key, std::initializer_list<TextArgument> arguments,
                                      const QString& table) {
    return LocalizedText(
        [key, kept = std::vector<TextArgument>(arguments), table] { return lookUpText(key, kept, table); });
}

LocalizedText LocalizedText::verbatim(const QString& words) {
    return LocalizedText([words] { return words; });
}

QString localizedFor(AppLanguage::Choice language, const QString& key, const QString& table) {
    return localizedIn(cachedTable(language, table), language, key, {});
}

QString linuxTable() {
    return QStringLiteral("Linux");
}

QString bidiIsolated(const QString& text) {
    if (AppLanguage::snapshot() != AppLanguage::Choice::arabic) {
        return text;
    }
    return QChar(0x2068) + text + QChar(0x2069);
}

QString uppercasedUnlessArabic(const QString& text) {
    return AppLanguage::snapshot() == AppLanguage::Choice::arabic ? text : text.toUpper();
}

} // namespace halvenmoor
