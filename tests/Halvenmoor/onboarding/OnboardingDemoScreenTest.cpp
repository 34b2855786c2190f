#include "Halvenmoor/onboarding/OnboardingDemoScreen.h"

#include <algorithm>
#include <optional>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Halvenmoor/onboarding/OnboardingStage.h"
#include "HalvenmoorCore/model/OnboardingQuote.h"
#include "tests/Halvenmoor/ui/TextFit.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using State = OnboardingDemoScript::State;
using DemoContent = OnboardingDemoScreen::Content;

TEST(OnboardingDemoScreen, RowsComeInOneByOne) {
    struct Case {
        double rows;
        int row;
        double opacity;
    };
    const Case cases[] = {{0, 0, 0}, {0.5, 0, 0.5}, {1, 0, 1}, {1.25, 1, 0.25}, {2, 3, 0}, {1e9, 3, 1}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(OnboardingDemoScreen::rowOpacity(c.rows, c.row), c.opacity)
            << c.rows << " " << c.row;
    }
}

TEST(OnboardingDemoScreen, TheBrowserShowsWhatIsTyped) {
    State state;
    EXPECT_EQ(OnboardingDemoScreen::addressText(state), QString());
    EXPECT_EQ(OnboardingDemoScreen::searchPageOpacity(state), 1);
    state.query = "xx";
    EXPECT_EQ(OnboardingDemoScreen::addressText(state), QStringLiteral("search"));
    state.loading = 0.4;
    EXPECT_EQ(OnboardingDemoScreen::searchPageOpacity(state), 0.35);
    state.query.clear();
    state.loading = 0;
    state.address = "insta";
    EXPECT_EQ(OnboardingDemoScreen::addressText(state), QStringLiteral("insta"));
    EXPECT_EQ(OnboardingDemoScreen::searchPageOpacity(state), 0);
}

TEST(OnboardingDemoScreen, TheBlockPageNamesTheBlockedPull) {
    DemoContent content;
    content.state.block = State::Block::search;
    content.sitePull = OnboardingPull::video;
    EXPECT_EQ(OnboardingDemoScreen::blockedPull(content), OnboardingPull::adult);
    content.state.block = State::Block::site;
    EXPECT_EQ(OnboardingDemoScreen::blockedPull(content), OnboardingPull::video);
    content.sitePull.reset();
    content.pulls = {OnboardingPull::gambling, OnboardingPull::games};
    EXPECT_EQ(OnboardingDemoScreen::blockedPull(content), OnboardingPull::gambling);
    content.pulls.clear();
    EXPECT_EQ(OnboardingDemoScreen::blockedPull(content), OnboardingPull::social);
}

TEST(OnboardingDemoScreen, ThePointerMirrorsInArabic) {
    const QSizeF screen(740, 462.5);
    EXPECT_EQ(OnboardingDemoScreen::pointerTip({0.56, 0.172}, screen, false),
              QPointF(0.56 * 740, 0.172 * 462.5));
    const QPointF mirrored = OnboardingDemoScreen::pointerTip({0.56, 0.172}, screen, true);
    EXPECT_NEAR(mirrored.x(), 0.44 * 740, 1e-9);
    EXPECT_NEAR(mirrored.y(), 0.172 * 462.5, 1e-9);
}

// The picture itself: the app's window sits on the leading side, mirrored in
// Arabic, and the whole screen fades in with the desktop.
TEST(OnboardingDemoScreen, LaysTheAppOutInTheLanguagesDirection) {
    const auto panelOnTheLeft = [](AppLanguage::Choice language) {
        testing::LanguageScope scope(language);
        DemoContent content;
        content.state.desktop = 1;
        content.state.home = 1;
        content.state.rows = 4;
        content.pulls = {OnboardingPull::social, OnboardingPull::video};
        QImage image(740, 462, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        OnboardingDemoScreen::paint(painter, QSizeF(image.size()), content);
        painter.end();
        // The home window's panel at 0.34 W (left) or 0.66 W (right).
        const QColor left = image.pixelColor(static_cast<int>(0.2 * 740), static_cast<int>(0.7 * 462));
        const QColor right = image.pixelColor(static_cast<int>(0.8 * 740), static_cast<int>(0.7 * 462));
        return left != right ? std::optional<bool>(left.lightness() < right.lightness()) : std::nullopt;
    };
    // The dark panel on the left in English, on the right in Arabic.
    EXPECT_EQ(panelOnTheLeft(AppLanguage::Choice::english), std::optional<bool>(true));
    EXPECT_EQ(panelOnTheLeft(AppLanguage::Choice::arabic), std::optional<bool>(false));

    DemoContent hidden;
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    OnboardingDemoScreen::paint(painter, QSizeF(image.size()), hidden);
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(100, 60)), 0);
}

// The desktop and the browser's page are dark in either look, so the menu
// bar's capsules and logo, and the words typed on the search page, must stand
// out from them in the light look as in the dark one.
TEST(OnboardingDemoScreen, WhatIsDrawnOnTheDarkGroundsShowsInEitherLook) {
    testing::LanguageScope english(AppLanguage::Choice::english);
    for (const auto look : {AppAppearance::Choice::dark, AppAppearance::Choice::light}) {
        testing::AppearanceScope scope(look);
        DemoContent content;
        content.state.desktop = 1;
        content.state.browser = 1;
        content.state.query = "moor";
        const QSize size(740, 462);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        OnboardingDemoScreen::paint(painter, QSizeF(size), content);
        painter.end();
        const auto brightest = [&](const QRectF& area) {
            int most = 0;
            const QRect pixels = area.toAlignedRect();
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    most = std::max(most, image.pixelColor(x, y).lightness());
                }
            }
            return most;
        };
        // The bar between the first capsules, the first capsule, and the
        // logo, each away from its edges.
        const OnboardingDemoScreen::MenuBar places = OnboardingDemoScreen::menuBar(QSizeF(size), false);
        const QRectF first = places.capsules.at(0);
        const qreal middle = first.center().y();
        const int bar =
            brightest({first.right() + 2, middle - 1, places.capsules.at(1).left() - first.right() - 4, 2});
        EXPECT_GT(brightest(first.adjusted(2, 1, -2, -1)), bar + 8)
            << "the capsules, look " << static_cast<int>(look);
        EXPECT_GT(brightest(places.logo), bar + 40) << "the logo, look " << static_cast<int>(look);
        // The page below the browser's toolbar, where only the typed words
        // are light.
        const QRectF page(0.19 * size.width() + 20, 0.13 * size.height() + 60, 0.74 * size.width() - 40,
                          0.8 * size.height() - 70);
        EXPECT_GT(brightest(page), 180) << "the typed words, look " << static_cast<int>(look);
    }
}

// The film's block page lays every text out whole, the quote's translation
// on as many lines as it takes, and the stage reports each where the film
// lays it out: the screen check finds a cut among them.
TEST(OnboardingDemoScreen, TheBlockPageLaysEveryTextOutWhole) {
    const std::optional<OnboardingQuote>& quote = OnboardingQuote::tomorrow();
    ASSERT_TRUE(quote.has_value());
    const QString translation = QString::fromStdString(quote->english);
    OnboardingStage::Answers answers;
    answers.activePulls = {OnboardingPull::social, OnboardingPull::video};
    answers.answers.pulls = {answers.activePulls.begin(), answers.activePulls.end()};
    answers.firstDemoPull = OnboardingPull::social;
    answers.answers.reason = "More time for what matters.";
    answers.answers.goals = {OnboardingGoal::quran, OnboardingGoal::family};
    const OnboardingDemoScript script =
        OnboardingDemoScript::make(answers.activePulls, answers.firstDemoPull);
    for (const auto language : AppLanguage::allChoices) {
        testing::LanguageScope scope(language);
        for (const bool shield : {false, true}) {
            const std::string name =
                AppLanguage::rawValue(language).toStdString() + (shield ? " shield" : "");
            OnboardingStage stage({}, script.typingDone() + 2);
            stage.setAnswers(answers);
            stage.setShield(shield);
            stage.resize(900, 660);
            const std::vector<DrawnText> texts = stage.drawnTexts();
            const auto shown = std::find_if(texts.begin(), texts.end(),
                                            [&](const DrawnText& text) { return text.text == translation; });
            if (language == AppLanguage::Choice::arabic) {
                EXPECT_EQ(shown, texts.end()) << name;
            } else {
                ASSERT_NE(shown, texts.end()) << name;
                EXPECT_GT(testing::wrapped(shown->text, shown->font, shown->room.width()).lines, 1) << name;
            }
            EXPECT_GE(texts.size(), 6U) << name;
            for (const DrawnText& text : texts) {
                EXPECT_EQ(testing::drawnTextProblem(text), QString())
                    << name << ": " << text.text.toStdString();
            }
        }
    }

    // On a screen too small for the app's heading, the whole word is
    // reported with the room it was cut to.
    DemoContent content;
    content.state.desktop = 1;
    content.state.home = 1;
    QImage image(300, 190, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    std::vector<DrawnText> texts;
    OnboardingDemoScreen::paint(painter, QSizeF(image.size()), content, &texts);
    painter.end();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0].text, QStringLiteral("Protected"));
    EXPECT_NE(testing::drawnTextProblem(texts[0]), QString());
}

} // namespace
} // namespace halvenmoor
