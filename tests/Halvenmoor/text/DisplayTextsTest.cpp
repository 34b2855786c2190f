#include "Halvenmoor/text/DisplayTexts.h"

#include <gtest/gtest.h>

#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

TEST(DisplayTextsTest, SiteMessagesReadAsOneSentenceEach) {
    const std::vector<std::pair<SiteMessage, QString>> cases{
        {SiteMessage::addedAll("example.com", "example.com/news"),
         QStringLiteral("Added all of example.com. For one part of it, type example.com/news.")},
        {SiteMessage::oneLink("example.com/page"),
         QStringLiteral(
             "One link can't stay open on its own. Type example.com/page to keep all of that open.")},
        {SiteMessage::incomplete("youtube", "youtube.com"),
         QStringLiteral("“youtube” isn't a full address. Try youtube.com.")},
        {SiteMessage::notAddress("abc"), QStringLiteral("Not a website address: abc")},
        {SiteMessage::added(2, 0), QStringLiteral("Added 2.")},
        {SiteMessage::added(2, 1), QStringLiteral("Added 2, 1 already there.")},
        {SiteMessage::refused(SiteMessage::notAddress("abc"), 3),
         QStringLiteral("Not a website address: abc 3 more couldn't be added.")},
        {SiteMessage::imported(5, 0, 2),
         QStringLiteral("Added 5. Skipped 2 lines that aren't website addresses.")},
        {SiteMessage::imported(5, 1, 1),
         QStringLiteral("Added 5, 1 already there. Skipped 1 line that isn't a website address.")},
        {SiteMessage::exceptionIsEverything(), QStringLiteral("An exception can't be the entire internet.")},
        {SiteMessage::shortWord(), QStringLiteral("Use at least two letters after the colon.")},
        {SiteMessage::starPlace(),
         QStringLiteral("* only works at the start (*.xxx) or the end (youtube.com/shorts/*).")},
        {SiteMessage::alreadyThere(), QStringLiteral("Already in the list.")},
        {SiteMessage::unreadableFile(), QStringLiteral("Couldn't read that file.")},
        {SiteMessage::unsavedFile(), QStringLiteral("Couldn't save the file.")},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(displayText(message), expected);
    }
}

TEST(DisplayTextsTest, SitePatternsShowStoredFormsAndDescribeTheRest) {
    const std::vector<std::pair<SitePattern, QString>> cases{
        {SitePattern::host("example.com"), QStringLiteral("example.com")},
        {SitePattern::path("example.com", "/news"), QStringLiteral("example.com/news")},
        {SitePattern::ending("xxx"), QStringLiteral("*.xxx")},
        {SitePattern::search("cats"), QStringLiteral("Searches containing “cats”")},
        {SitePattern::searchWord("cats"), QStringLiteral("Searches with the word “cats”")},
        {SitePattern::url("promo"), QStringLiteral("URLs containing “promo”")},
        {SitePattern::everything(), QStringLiteral("The entire internet")},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(displayText(pattern), expected);
    }
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(displayText(SitePattern::host("example.com")), QStringLiteral("example.com"));
    EXPECT_EQ(displayText(SitePattern::search("cats")),
              QStringLiteral("عمليات البحث التي تحوي «\u2068cats\u2069»"));
}

TEST(DisplayTextsTest, ChallengesShowTheirCountWithinTheirRange) {
    const std::vector<std::pair<ChallengeSpec, QString>> cases{
        {{ChallengeStyle::characters, 8}, QStringLiteral("16 random characters")},
        {{ChallengeStyle::characters, 128}, QStringLiteral("128 random characters")},
        {{ChallengeStyle::characters, 600}, QStringLiteral("512 random characters")},
        {{ChallengeStyle::words, 1}, QStringLiteral("3 random words")},
        {{ChallengeStyle::words, 5}, QStringLiteral("5 random words")},
        {{ChallengeStyle::words, 99}, QStringLiteral("50 random words")},
    };
    for (const auto& [spec, expected] : cases) {
        EXPECT_EQ(displayText(spec), expected);
    }
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(displayText(ChallengeSpec{ChallengeStyle::words, 5}), QStringLiteral("5 كلمات عشوائية"));
    EXPECT_EQ(displayText(ChallengeSpec{ChallengeStyle::characters, 128}),
              QStringLiteral("128 حرفًا عشوائيًا"));
    EXPECT_EQ(displayText(ChallengeSpec{ChallengeStyle::characters, 512}),
              QStringLiteral("512 حرفًا عشوائيًا"));
}

TEST(DisplayTextsTest, OnlyTheCoreLabelsOfBlockedItemsAreTranslated) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Adult content"), QStringLiteral("محتوى للبالغين")},
        {QStringLiteral("Very long address"), QStringLiteral("عنوان طويل جدًا")},
        {QStringLiteral("Private window"), QStringLiteral("نافذة خاصة")},
        {QStringLiteral("adult content"), QStringLiteral("adult content")},
        {QStringLiteral("News"), QStringLiteral("News")}, // a key of the table, but no label
        {QStringLiteral("example.com"), QStringLiteral("example.com")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.mozilla.firefox")},
    };
    for (const auto& [identifier, expected] : cases) {
        EXPECT_EQ(blockedItemDisplayName(identifier), expected) << identifier.toStdString();
    }
}

TEST(DisplayTextsTest, EveryCategoryHasAName) {
    const QStringList english{
        QStringLiteral("Social media"),  QStringLiteral("Video & streaming"), QStringLiteral("News"),
        QStringLiteral("Adult content"), QStringLiteral("Gambling"),          QStringLiteral("Games"),
        QStringLiteral("Dating"),        QStringLiteral("Distractions"),      QStringLiteral("Email"),
        QStringLiteral("Proxies"),       QStringLiteral("Search engines"),    QStringLiteral("Shopping")};
    for (std::size_t i = 0; i < allPresetIDs.size(); ++i) {
        EXPECT_EQ(displayName(allPresetIDs[i]), english[static_cast<qsizetype>(i)]);
    }
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    QSet<QString> names;
    for (const PresetID preset : allPresetIDs) {
        const QString name = displayName(preset);
        EXPECT_FALSE(english.contains(name)) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 12);
}

} // namespace
} // namespace halvenmoor
