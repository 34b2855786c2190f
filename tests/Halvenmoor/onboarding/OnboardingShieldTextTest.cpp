#include "Halvenmoor/onboarding/OnboardingShieldText.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/SheetButton.h"

namespace halvenmoor {
namespace {

using ShieldContent = OnboardingShieldText::Content;

TEST(OnboardingShieldText, SaysWhatThePlanGuaranteesToEachAudience) {
    const QString closes = QStringLiteral("Known browsers it can't read are closed.");
    struct Case {
        OnboardingAudience audience;
        std::optional<std::int64_t> lockDays;
        bool isAdmin;
        QString title;
        QString second;
        std::optional<QString> third;
        bool lockChoice;
        bool lockNote;
    };
    const Case cases[] = {
        {OnboardingAudience::me, std::nullopt, false, QStringLiteral("Make it hard to undo."),
         QStringLiteral("Locked blocks can't be switched off in the app."), std::nullopt, true, false},
        {OnboardingAudience::me, 3, true, QStringLiteral("Make it hard to undo."),
         QStringLiteral("Locked blocks can't be switched off in the app."), closes, true, true},
        {OnboardingAudience::child, std::nullopt, true, QStringLiteral("Locked with your password."),
         QStringLiteral("Changes in the app need your password."), closes, false, false},
        {OnboardingAudience::child, 1, false, QStringLiteral("Hard for a child to undo."),
         QStringLiteral("Changes in the app need your password."), closes, false, false},
    };
    for (const Case& c : cases) {
        const ShieldContent content = OnboardingShieldText::content(c.audience, c.lockDays, c.isAdmin, false);
        EXPECT_EQ(content.title, c.title);
        EXPECT_EQ(content.secondRow, c.second);
        EXPECT_EQ(content.thirdRow, c.third);
        EXPECT_EQ(content.lockChoice, c.lockChoice);
        EXPECT_EQ(content.lockNote, c.lockNote);
        EXPECT_EQ(content.subtitle,
                  c.audience == OnboardingAudience::me
                      ? QStringLiteral("In connected browsers. Not unbreakable, just hard.")
                      : QStringLiteral("In connected browsers. No blocker replaces a parent."));
    }
}

// A keeper in memory: the login agent's state, and what was asked of it.
struct Keeper {
    bool keepAgent = false;
    bool enabled = false;
    int refreshes = 0;
    int turnedOn = 0;

    OnboardingShieldServices services() {
        return {[this] { return keepAgent; }, [this] { return enabled; }, [this] { ++refreshes; },
                [this] {
                    ++turnedOn;
                    enabled = true;
                }};
    }
};

class OnboardingShieldTextTest : public ::testing::Test {
  protected:
    void SetUp() override { setAnimationsEnabled(false); }
    void TearDown() override { setAnimationsEnabled(true); }
};

TEST_F(OnboardingShieldTextTest, OffersToKeepBlockingUntilTheKeeperDoes) {
    Keeper keeper;
    OnboardingShieldText text(keeper.services());
    text.setAnswers(OnboardingAudience::me, std::nullopt, false);
    text.show();
    EXPECT_EQ(keeper.refreshes, 1); // read afresh each time it is shown
    EXPECT_FALSE(text.shown().keepGuaranteed);
    ASSERT_TRUE(text.turnOnButton()->isVisible());
    text.turnOnButton()->click();
    EXPECT_EQ(keeper.turnedOn, 1);
    EXPECT_TRUE(text.shown().keepGuaranteed);
    EXPECT_FALSE(text.turnOnButton()->isVisible());

    // The administrator's keep agent: never an offer, whatever the app's own agent says.
    Keeper administered;
    administered.keepAgent = true;
    OnboardingShieldText other(administered.services());
    other.setAnswers(OnboardingAudience::child, std::nullopt, true);
    other.show();
    EXPECT_TRUE(other.shown().keepGuaranteed);
    EXPECT_FALSE(other.turnOnButton()->isVisible());
}

// The pills stand for the answers' lock days: "3 days" sets 3 and shows the
// note, "Not now" clears it again.
TEST_F(OnboardingShieldTextTest, ChoosingALockPeriodSetsTheLockDays) {
    Keeper keeper;
    OnboardingShieldText text(keeper.services());
    text.setAnswers(OnboardingAudience::me, std::nullopt, false);
    text.show();
    std::vector<std::optional<std::int64_t>> chosen;
    QObject::connect(&text, &OnboardingShieldText::lockDaysChosen,
                     [&chosen](std::optional<std::int64_t> days) { chosen.push_back(days); });
    PillChoice* pills = text.lockPills();
    ASSERT_TRUE(pills->isVisible());
    EXPECT_EQ(pills->selection(), std::optional<QVariant>(QVariant(0))); // "Not now"
    EXPECT_FALSE(text.shown().lockNote);

    pills->pill(1)->click();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.back(), std::optional<std::int64_t>(3));
    EXPECT_TRUE(text.shown().lockNote);
    EXPECT_TRUE(text.shown().thirdRow.has_value());

    pills->pill(3)->click();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen.back(), std::nullopt);
    EXPECT_FALSE(text.shown().lockNote);
    EXPECT_FALSE(text.shown().thirdRow.has_value());

    // A child's plan has no lock to choose.
    text.setAnswers(OnboardingAudience::child, std::nullopt, false);
    EXPECT_FALSE(pills->isVisible());
}

} // namespace
} // namespace halvenmoor
