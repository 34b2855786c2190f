#include <QRegularExpression>

#include <gtest/gtest.h>

#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TextTable.h"
#include "HalvenmoorCore/support/Resources.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using Choice = AppLanguage::Choice;
const QString fsi = QString(QChar(0x2068));
const QString pdi = QString(QChar(0x2069));

TEST(AppLanguageTest, InitialLanguageFollowsTheStoredChoiceThenTheFirstPreferredLanguage) {
    struct Case {
        std::optional<QString> stored;
        QStringList preferred;
        Choice expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("ar"), {QStringLiteral("en-US")}, Choice::arabic},
        {QStringLiteral("en"), {QStringLiteral("ar-EG")}, Choice::english},
        {QStringLiteral("fr"), {QStringLiteral("ar-EG")}, Choice::arabic},
        {QStringLiteral("fr"), {QStringLiteral("en-GB")}, Choice::english},
        {QStringLiteral("AR"), {QStringLiteral("en-GB")}, Choice::english},
        {std::nullopt, {QStringLiteral("ar"), QStringLiteral("en")}, Choice::arabic},
        {std::nullopt, {QStringLiteral("ar-SA")}, Choice::arabic},
        {std::nullopt, {QStringLiteral("en-GB"), QStringLiteral("ar")}, Choice::english},
        {std::nullopt, {}, Choice::english},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppLanguage::initialChoice(c.stored, c.preferred), c.expected)
            << c.stored.value_or(QStringLiteral("(none)")).toStdString() << " "
            << c.preferred.join(QLatin1Char(',')).toStdString();
    }
}

TEST(AppLanguageTest, AnyStoredTextCountsAsChosen) {
    testing::ScratchDefaults empty;
    EXPECT_FALSE(AppLanguage(*empty, Choice::english).isChosen());
    testing::ScratchDefaults french;
    french->setValue(QStringLiteral("appLanguage"), QStringLiteral("fr"));
    EXPECT_TRUE(AppLanguage(*french, Choice::english).isChosen());
}

TEST(AppLanguageTest, ChoosingWritesBothKeysEveryTimeButSignalsOnlyAChange) {
    testing::ScratchDefaults defaults;
    AppLanguage language(*defaults, Choice::english);
    int changes = 0;
    int chosen = 0;
    QObject::connect(&language, &AppLanguage::currentChanged, [&] { ++changes; });
    QObject::connect(&language, &AppLanguage::isChosenChanged, [&] { ++chosen; });

    language.setCurrent(Choice::arabic);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(language.isChosen());
    EXPECT_EQ(defaults->value(QStringLiteral("appLanguage")).toString(), QStringLiteral("ar"));
    EXPECT_EQ(defaults->value(QStringLiteral("AppleLanguages")).toStringList(),
              QStringList{QStringLiteral("ar")});
    EXPECT_EQ(AppLanguage::snapshot(), Choice::arabic);

    defaults->remove(QStringLiteral("appLanguage"));
    defaults->remove(QStringLiteral("AppleLanguages"));
    language.setCurrent(Choice::arabic);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(defaults->value(QStringLiteral("appLanguage")).toString(), QStringLiteral("ar"));
    EXPECT_EQ(defaults->value(QStringLiteral("AppleLanguages")).toStringList(),
              QStringList{QStringLiteral("ar")});

    language.setCurrent(Choice::english); // the snapshot is process-wide: put it back
    EXPECT_EQ(AppLanguage::snapshot(), Choice::english);
}

TEST(PluralCategoryTest, ArabicHasSixFormsAndEnglishTwo) {
    const std::vector<std::pair<qint64, QString>> arabic{
        {0, QStringLiteral("zero")},  {1, QStringLiteral("one")},     {2, QStringLiteral("two")},
        {3, QStringLiteral("few")},   {10, QStringLiteral("few")},    {11, QStringLiteral("many")},
        {99, QStringLiteral("many")}, {100, QStringLiteral("other")}, {102, QStringLiteral("other")},
        {103, QStringLiteral("few")}};
    for (const auto& [number, category] : arabic) {
        EXPECT_EQ(pluralCategory(Choice::arabic, number), category) << number;
    }
    const std::vector<std::pair<qint64, QString>> english{
        {0, QStringLiteral("other")}, {1, QStringLiteral("one")}, {2, QStringLiteral("other")}};
    for (const auto& [number, category] : english) {
        EXPECT_EQ(pluralCategory(Choice::english, number), category) << number;
    }
}

TEST(FormatTextTest, FillsPlaceholdersInTurnOrByPosition) {
    struct Case {
        QString format;
        std::vector<TextArgument> arguments;
        bool isolate;
        QString expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Added %lld, %lld already there."),
         {5, 2},
         false,
         QStringLiteral("Added 5, 2 already there.")},
        {QStringLiteral("%2$@ then %1$@"), {"a", "b"}, false, QStringLiteral("b then a")},
        {QStringLiteral("%2$lld of %1$@"), {"x", 7}, false, QStringLiteral("7 of x")},
        {QStringLiteral("%@ closes in %lld seconds"),
         {"Zen", 12},
         true,
         fsi + QStringLiteral("Zen") + pdi + QStringLiteral(" closes in 12 seconds")},
        {QStringLiteral("%d%% done"), {40}, false, QStringLiteral("40% done")},
        {QStringLiteral("%ld and %i"), {-3, 1234567890123}, false, QStringLiteral("-3 and 1234567890123")},
        {QStringLiteral("missing %@ and %lld"), {"one"}, false, QStringLiteral("missing one and ")},
        {QStringLiteral("100% sure, 5%x"), {}, false, QStringLiteral("100% sure, 5%x")},
        {QStringLiteral("trailing %"), {}, false, QStringLiteral("trailing %")},
        {QStringLiteral("%@"), {QString()}, true, fsi + pdi},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatText(c.format, c.arguments, c.isolate), c.expected) << c.format.toStdString();
    }
}

TEST(TextTableTest, ReadsTextsAndPluralFormsAndSkipsBadEntries) {
    QStringList problems;
    const auto table = TextTable::parse(R"({
        "Plain": "Einfach",
        "%lld files": {"one": "one file", "other": "%lld files"},
        "%@ has %lld": {"one": "%@ has one", "other": "%@ has %lld", "argument": 2},
        "No other": {"one": "x"},
        "Odd form": {"several": "x", "other": "y"},
        "Number": 5
    })",
                                        &problems);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->entries().size(), 3u);
    EXPECT_EQ(problems.size(), 3);
    ASSERT_NE(table->find(QStringLiteral("%@ has %lld")), nullptr);
    EXPECT_EQ(table->find(QStringLiteral("%@ has %lld"))->argument, 2);

    EXPECT_EQ(localizedIn(&*table, Choice::english, QStringLiteral("Plain"), {}), QStringLiteral("Einfach"));
    const std::vector<TextArgument> one{1};
    const std::vector<TextArgument> many{4};
    EXPECT_EQ(localizedIn(&*table, Choice::english, QStringLiteral("%lld files"), one),
              QStringLiteral("one file"));
    EXPECT_EQ(localizedIn(&*table, Choice::english, QStringLiteral("%lld files"), many),
              QStringLiteral("4 files"));
    const std::vector<TextArgument> named{"Zed", 1};
    EXPECT_EQ(localizedIn(&*table, Choice::english, QStringLiteral("%@ has %lld"), named),
              QStringLiteral("Zed has one"));
    // A missing key is its own English text, filled in.
    const std::vector<TextArgument> three{3};
    EXPECT_EQ(localizedIn(&*table, Choice::english, QStringLiteral("Added %lld."), three),
              QStringLiteral("Added 3."));
    EXPECT_EQ(localizedIn(nullptr, Choice::english, QStringLiteral("Added %lld."), three),
              QStringLiteral("Added 3."));

    for (const char* bad : {"", "[1, 2]", "{\"a\": ", "\"text\""}) {
        EXPECT_FALSE(TextTable::parse(QByteArray(bad))) << bad;
    }
}

// Every placeholder of a wording: its position and kind ("1@", "2d").
QStringList placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("%(?:(\\d+)\\$)?(?:ll|l)?([@di])"));
    QStringList found;
    int next = 1;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const int position = match.captured(1).isEmpty() ? next++ : match.captured(1).toInt();
        found << QString::number(position) +
                     (match.captured(2) == QLatin1String("@") ? QLatin1String("@") : QLatin1String("d"));
    }
    found.sort();
    return found;
}

TEST(TextTablesTest, TheArabicTableTranslatesEveryKeyWithTheSameArguments) {
    const auto english = loadTextTable(resourceDirectory(), Choice::english);
    const auto arabic = loadTextTable(resourceDirectory(), Choice::arabic);
    ASSERT_TRUE(english);
    ASSERT_TRUE(arabic);
    EXPECT_EQ(english->entries().size(), arabic->entries().size());
    const QStringList sixForms{QStringLiteral("zero"), QStringLiteral("one"),  QStringLiteral("two"),
                               QStringLiteral("few"),  QStringLiteral("many"), QStringLiteral("other")};
    for (const auto& pair : english->entries()) {
        // A named copy: clang 14 can't capture a structured binding in a lambda.
        const auto& key = pair.first;
        const auto& entry = pair.second;
        const TextEntry* translated = arabic->find(key);
        ASSERT_NE(translated, nullptr) << key.toStdString();
        const QStringList wanted = placeholders(key);
        // Each wording may leave out a number its words already say ("one
        // second"), but never one of the key's texts, and never adds one.
        auto check = [&](const QString& wording, const char* language) {
            const QStringList got = placeholders(wording);
            for (const QString& each : got) {
                EXPECT_TRUE(wanted.contains(each))
                    << language << " " << key.toStdString() << ": " << each.toStdString();
            }
            for (const QString& each : wanted) {
                if (each.endsWith(QLatin1Char('@'))) {
                    EXPECT_TRUE(got.contains(each))
                        << language << " " << key.toStdString() << " lacks " << each.toStdString();
                }
            }
        };
        if (translated->isPlural()) {
            for (const QString& form : sixForms) {
                ASSERT_TRUE(translated->plural.contains(form))
                    << key.toStdString() << " lacks " << form.toStdString();
                check(translated->plural.at(form), "ar");
            }
        } else {
            check(translated->text, "ar");
            EXPECT_NE(translated->text, key) << key.toStdString();
        }
        if (entry.isPlural()) {
            check(entry.plural.at(QStringLiteral("other")), "en");
            EXPECT_EQ(entry.plural.at(QStringLiteral("other")), key);
        } else {
            // The English wording is its key, or the key without the context
            // in brackets that tells one sense of a word from another
            // ("None (lock)" is "None").
            static const QRegularExpression context(QStringLiteral(" \\([^()]+\\)$"));
            EXPECT_TRUE(entry.text == key || entry.text == QString(key).remove(context)) << key.toStdString();
        }
    }
}

TEST(LocalizedTest, CountedTextsTakeTheArabicFormOfTheirNumber) {
    const auto arabic = loadTextTable(resourceDirectory(), Choice::arabic);
    ASSERT_TRUE(arabic);
    const QString key = QStringLiteral("%@ closes in %lld seconds");
    const QString name = fsi + QStringLiteral("Firefox") + pdi;
    const std::vector<std::pair<qint64, QString>> cases{
        {0, QStringLiteral("سيُغلق %1 بعد 0 ثانية").arg(name)},
        {1, QStringLiteral("سيُغلق %1 بعد ثانية واحدة").arg(name)},
        {2, QStringLiteral("سيُغلق %1 بعد ثانيتين").arg(name)},
        {3, QStringLiteral("سيُغلق %1 بعد 3 ثوانٍ").arg(name)},
        {11, QStringLiteral("سيُغلق %1 بعد 11 ثانية").arg(name)},
        {100, QStringLiteral("سيُغلق %1 بعد 100 ثانية").arg(name)},
    };
    for (const auto& [count, expected] : cases) {
        const std::vector<TextArgument> arguments{"Firefox", count};
        EXPECT_EQ(localizedIn(&*arabic, Choice::arabic, key, arguments), expected) << count;
    }
    const auto english = loadTextTable(resourceDirectory(), Choice::english);
    ASSERT_TRUE(english);
    const std::vector<TextArgument> one{"Firefox", 1};
    const std::vector<TextArgument> many{"Firefox", 12};
    EXPECT_EQ(localizedIn(&*english, Choice::english, key, one),
              QStringLiteral("Firefox closes in 1 second"));
    EXPECT_EQ(localizedIn(&*english, Choice::english, key, many),
              QStringLiteral("Firefox closes in 12 seconds"));
}

TEST(LocalizedTest, FollowsTheChosenLanguage) {
    EXPECT_EQ(localized(QStringLiteral("Settings")), QStringLiteral("Settings"));
    EXPECT_EQ(localized(QStringLiteral("Added %lld."), {42}), QStringLiteral("Added 42."));
    EXPECT_EQ(bidiIsolated(QStringLiteral("example.com")), QStringLiteral("example.com"));
    EXPECT_EQ(bidiIsolated(QString()), QString());
    {
        testing::LanguageScope arabic(Choice::arabic);
        EXPECT_EQ(localized(QStringLiteral("Settings")), QStringLiteral("الإعدادات"));
        EXPECT_EQ(localized(QStringLiteral("Added %lld."), {42}), QStringLiteral("أُضيف 42 عنصرًا."));
        EXPECT_EQ(localized(QStringLiteral("A key of no table")), QStringLiteral("A key of no table"));
        EXPECT_EQ(bidiIsolated(QStringLiteral("example.com")), fsi + QStringLiteral("example.com") + pdi);
        EXPECT_EQ(bidiIsolated(QString()), fsi + pdi);
        EXPECT_EQ(uppercasedUnlessArabic(QStringLiteral("Settings")), QStringLiteral("Settings"));
    }
    EXPECT_EQ(uppercasedUnlessArabic(QStringLiteral("Settings")), QStringLiteral("SETTINGS"));
}

// A text kept for later is worded in the language it is read in; words
// kept as they are stay the same in every language.
TEST(LocalizedTest, AKeptTextReadsInTheLanguageOfTheMoment) {
    const LocalizedText added = LocalizedText::lookedUp(QStringLiteral("Added %lld."), {42});
    const LocalizedText made([] { return localized(QStringLiteral("Settings")) + QStringLiteral(" ·"); });
    const LocalizedText kept = LocalizedText::verbatim(QStringLiteral("Operation not permitted"));
    EXPECT_EQ(added.text(), QStringLiteral("Added 42."));
    EXPECT_EQ(made.text(), QStringLiteral("Settings ·"));
    {
        testing::LanguageScope arabic(Choice::arabic);
        EXPECT_EQ(added.text(), QStringLiteral("أُضيف 42 عنصرًا."));
        EXPECT_EQ(made.text(), QStringLiteral("الإعدادات ·"));
        EXPECT_EQ(kept.text(), QStringLiteral("Operation not permitted"));
        EXPECT_EQ(added, LocalizedText::verbatim(QStringLiteral("أُضيف 42 عنصرًا.")));
    }
    EXPECT_EQ(added.text(), QStringLiteral("Added 42."));
    EXPECT_TRUE(LocalizedText().isEmpty());
}

TEST(LocalizedTest, ALookupThatMissesItsTableIsReported) {
    std::vector<std::tuple<QString, Choice, QString>> missed;
    setMissingTextObserver([&](const QString& key, Choice language, const QString& table) {
        missed.emplace_back(key, language, table);
    });
    localized(QStringLiteral("Settings"));
    localized(QStringLiteral("Locked until this Mac restarts.")); // found in the Linux wordings
    localized(QStringLiteral("list separator"), {}, QStringLiteral("Lists"));
    localized(QStringLiteral("A key of no table"), {}, QStringLiteral("Lists"));
    {
        testing::LanguageScope arabic(Choice::arabic);
        localized(QStringLiteral("A key of no table %lld"), {3});
    }
    setMissingTextObserver({});
    localized(QStringLiteral("A key of no table"));
    const std::vector<std::tuple<QString, Choice, QString>> expected{
        {QStringLiteral("A key of no table"), Choice::english, QStringLiteral("Lists")},
        {QStringLiteral("A key of no table %lld"), Choice::arabic, QString()}};
    EXPECT_EQ(missed, expected);
}

// What is locked is a block (قائمة حظر) or the settings (الإعدادات), both
// feminine in Arabic: every word about it agrees.
TEST(LocalizedTest, ArabicSpeaksOfWhatIsLockedAsFeminine) {
    testing::LanguageScope arabic(Choice::arabic);
    for (const char* key :
         {"Locked", "Unlocked", "Keep it locked", "Locked until", "Locked only during these hours.",
          "Locked only while you're there.", "Blocked and locked only while you're there.",
          "Locked until this Mac restarts."}) {
        EXPECT_TRUE(localized(QString::fromUtf8(key)).contains(QStringLiteral("مقفلة"))) << key;
    }
}

// Wordings that name another system's menus keep their keys; the caller
// asks by the key and gets this system's wording in either language.
TEST(LocalizedTest, TheLinuxWordingsReplaceTheirKeysInBothLanguages) {
    const auto english = loadTextTable(resourceDirectory(), Choice::english, linuxTable());
    const auto arabic = loadTextTable(resourceDirectory(), Choice::arabic, linuxTable());
    const auto main = loadTextTable(resourceDirectory(), Choice::english);
    ASSERT_TRUE(english && arabic && main);
    EXPECT_EQ(english->entries().size(), arabic->entries().size());
    for (const auto& pair : english->entries()) {
        const QString& key = pair.first;
        EXPECT_NE(pair.second.text, key) << key.toStdString();
        EXPECT_FALSE(pair.second.text.contains(QStringLiteral("Mac"))) << key.toStdString();
        EXPECT_EQ(main->find(key), nullptr) << key.toStdString();
        const TextEntry* translated = arabic->find(key);
        ASSERT_NE(translated, nullptr) << key.toStdString();
        EXPECT_EQ(placeholders(translated->text), placeholders(key)) << key.toStdString();
        EXPECT_EQ(placeholders(pair.second.text), placeholders(key)) << key.toStdString();
    }
    // A key that names a Mac is shown only through its Linux wording, so the
    // app, like the connector, says "this computer".
    static const QRegularExpression mac(QStringLiteral("\\bMac\\b"));
    for (const auto& pair : main->entries()) {
        EXPECT_FALSE(pair.first.contains(mac)) << pair.first.toStdString();
    }
    const QString key = QStringLiteral("Locked until this Mac restarts.");
    EXPECT_EQ(localized(key), QStringLiteral("Locked until this computer restarts."));
    testing::LanguageScope inArabic(Choice::arabic);
    EXPECT_EQ(localized(key), QStringLiteral("مقفلة حتى يُعاد تشغيل هذا الحاسوب."));
}

TEST(LocalizedTest, ALanguageWithoutItsOwnTableReadsTheEnglishOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("text")));
    QFile english(folder.filePath(QStringLiteral("text/en.json")));
    ASSERT_TRUE(english.open(QIODevice::WriteOnly));
    english.write(R"({"Hello": "Hello there"})");
    english.close();
    const auto table = loadTextTable(folder.path().toStdString(), Choice::arabic);
    ASSERT_TRUE(table);
    EXPECT_EQ(localizedIn(&*table, Choice::arabic, QStringLiteral("Hello"), {}),
              QStringLiteral("Hello there"));
    EXPECT_FALSE(loadTextTable(folder.path().toStdString(), Choice::english, QStringLiteral("Onboarding")));
}

bool hasOnlyLatinDigits(const QString& text) {
    for (const QChar c : text) {
        if (c.isDigit() && (c < QLatin1Char('0') || c > QLatin1Char('9'))) {
            return false;
        }
    }
    return true;
}

TEST(FormattersTest, ArabicDatesAndListsUseLatinDigits) {
    const Date date = Date::fromUnix(1709649000); // 2024-03-05 14:30 UTC
    for (const Choice language : AppLanguage::allChoices) {
        const QStringList formatted{formatters::time(language, date), formatters::date(language, date),
                                    formatters::dateTime(language, date),
                                    formatters::weekdayDateTime(language, date),
                                    formatters::hour(language, date)};
        for (const QString& text : formatted) {
            EXPECT_FALSE(text.isEmpty());
            EXPECT_TRUE(hasOnlyLatinDigits(text)) << text.toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[0-9]")))) << text.toStdString();
        }
    }
    EXPECT_TRUE(formatters::date(Choice::english, date).contains(QStringLiteral("2024")));
    EXPECT_TRUE(formatters::date(Choice::arabic, date).contains(QStringLiteral("2024")));
    EXPECT_EQ(
        formatters::list(Choice::english, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
        QStringLiteral("a, b, and c"));
    EXPECT_EQ(formatters::list(Choice::arabic, {QStringLiteral("أ"), QStringLiteral("ب")}),
              QStringLiteral("أ و") + QStringLiteral("ب"));
}

} // namespace
} // namespace halvenmoor
