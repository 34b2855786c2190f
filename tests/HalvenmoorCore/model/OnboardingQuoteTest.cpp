/*
 * Tests reading the quotes from JSON, the order in which they are shown, and the figures that go
 * with them. Parsing gives a set of optional quotes, and inTurn makes the display list from those
 * that are present. The parser is checked with small texts built here, then the installed file is
 * checked against the same parser.
 */
#include "HalvenmoorCore/model/OnboardingQuote.h"

#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/OnboardingFigure.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {
namespace {

// The tag ends up in all four fields behind a different prefix, so tag 1 gives a1, e1, sa1 and s1,
// and a swapped field or quote shows at once.
std::string quoteJson(const std::string& tag) {
    return R"({"arabic":"a)" + tag + R"(","english":"e)" + tag + R"(","sourceArabic":"sa)" + tag +
           R"(","source":"s)" + tag + R"("})";
}

TEST(OnboardingQuotesTest, ParseKeepsKnownQuotesInTurnOrder) {
    // The keys are out of order on purpose, so the turn order can't come from the file. Unknown
    // keys are skipped whatever their type, and null counts as absent, not as damage.
    const auto quotes = OnboardingQuotes::parse(
        R"({"_comment":"x","protectFamily":)" + quoteJson("6") + R"(,"ambition":)" + quoteJson("5") +
        R"(,"asr":)" + quoteJson("1") + R"(,"days":null,"unknown":)" + quoteJson("9") + "}");
    ASSERT_TRUE(quotes.asr && quotes.ambition && quotes.protectFamily);
    EXPECT_EQ(quotes.asr->arabic, "a1");
    EXPECT_EQ(quotes.asr->sourceArabic, "sa1");
    EXPECT_FALSE(quotes.days);
    EXPECT_FALSE(quotes.wastingTime);
    const auto shown = quotes.inTurn();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].source, "s1");
    EXPECT_EQ(shown[1].source, "s5"); // protectFamily is never shown in turn
}

TEST(OnboardingQuotesTest, DamagedFilesGiveNoQuotes) {
    // Reading is all or nothing: the last three texts contain a complete asr quote, yet a missing
    // sourceArabic, a wrong type or a cut-off end discards that one too.
    const std::string bad[] = {
        "",
        "[]",
        R"({"asr":)" + quoteJson("1") + R"(,"tomorrow":{"arabic":"a","english":"e","source":"s"}})",
        R"({"asr":)" + quoteJson("1") + R"(,"tomorrow":"text"})",
        R"({"asr":)" + quoteJson("1"),
    };
    for (const auto& bytes : bad) {
        EXPECT_EQ(OnboardingQuotes::parse(bytes), OnboardingQuotes{}) << bytes;
    }
}

TEST(OnboardingQuotesTest, InstalledQuotesCarryTheirCitations) {
    const auto bytes = readResource("quotes.json");
    // The resource may be absent where the tests run. Then the list must be empty, and there is
    // nothing more to check.
    if (!bytes) {
        EXPECT_TRUE(OnboardingQuote::all().empty());
        return;
    }
    EXPECT_EQ(OnboardingQuotes::installed(), OnboardingQuotes::parse(*bytes));
    struct Case {
        const std::optional<OnboardingQuote>& quote;
        const char* source;
    };
    const Case verses[] = {
        {OnboardingQuote::asr(), "Qur'an 103:1–3"},
        {OnboardingQuote::lifeEnough(), "from Qur'an 35:37"},
        {OnboardingQuote::tomorrow(), "from Qur'an 59:18"},
        {OnboardingQuote::protectFamily(), "from Qur'an 66:6"},
    };
    for (const auto& c : verses) {
        // Stops before the optional is read. It also ensures that asr exists, which the front()
        // and dereference below rely on.
        ASSERT_TRUE(c.quote.has_value()) << c.source;
        EXPECT_EQ(c.quote->source, c.source);
        EXPECT_FALSE(c.quote->arabic.empty() || c.quote->english.empty() || c.quote->sourceArabic.empty());
    }
    EXPECT_EQ(OnboardingQuote::all(), OnboardingQuotes::installed().inTurn());
    EXPECT_EQ(OnboardingQuote::all().front(), *OnboardingQuote::asr());
    for (const auto& quote : OnboardingQuote::all()) {
        EXPECT_NE(quote, *OnboardingQuote::protectFamily());
    }
}

TEST(OnboardingFigureTest, Figures) {
    // isPercent tells a share, 58 percent, from a plain number such as 12.
    EXPECT_EQ(OnboardingFigure::firstSeen().value, 12);
    EXPECT_FALSE(OnboardingFigure::firstSeen().isPercent);
    EXPECT_EQ(OnboardingFigure::firstSeen().line, "firstSeen");
    EXPECT_EQ(OnboardingFigure::byAccident().value, 58);
    EXPECT_TRUE(OnboardingFigure::byAccident().isPercent);
    EXPECT_EQ(OnboardingFigure::byAccident().line, "byAccident");
}

} // namespace
} // namespace halvenmoor
