#include "Halvenmoor/locks/LockSheetModel.h"

#include <gtest/gtest.h>

#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/Halvenmoor/locks/LockSheetTestSupport.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::LockSheetFixture;
using testing::now;
using Fixture = LockSheetFixture;

// Each kind with a form that is complete or not, and the lock it builds.
TEST(LockSheetModelTest, BuildsTheLockOfEachKindOnlyFromACompleteForm) {
    const Uuid place = Uuid::random();
    struct Case {
        const char* name;
        std::function<void(LockSheetForm&, Fixture&)> fill;
        std::optional<BlockLock> expected; // none: incomplete
    };
    const std::vector<Case> cases = {
        {"none", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::none; }, BlockLock::none()},
        {"timer not chosen", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::timer; }, std::nullopt},
        {"timer chosen",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timer;
             f.timerChosen = true;
             f.until = now + 600;
         },
         BlockLock::timer(now + 600)},
        {"timer passed",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timer;
             f.timerChosen = true;
             f.until = now;
         },
         std::nullopt},
        {"time range",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timeRange;
             f.days = {Weekday::monday};
         },
         BlockLock::timeRange({9, 0}, {17, 0}, {Weekday::monday})},
        {"time range, no day",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timeRange;
             f.days.clear();
         },
         std::nullopt},
        {"time range, same start and end",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timeRange;
             f.start = {22, 0};
             f.end = {22, 0};
         },
         std::nullopt},
        {"random text clamped up",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::randomText;
             f.text = {ChallengeStyle::characters, 5};
         },
         BlockLock::randomText({ChallengeStyle::characters, 16})},
        {"random words clamped down",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::randomText;
             f.text = {ChallengeStyle::words, 80};
         },
         BlockLock::randomText({ChallengeStyle::words, 50})},
        {"delay unchanged",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::delay;
             f.delaySeconds = 7;
         },
         BlockLock::delay(7)},
        {"restart", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::restart; },
         BlockLock::restart("boot-1")},
        {"restart, no boot identifier",
         [](LockSheetForm& f, Fixture& x) {
             f.kind = LockKind::restart;
             x.bootID.reset();
         },
         std::nullopt},
        {"location",
         [place](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::location;
             f.placeIDs = {place};
         },
         BlockLock::location(PlaceMode::only, {place})},
        {"location, no place", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::location; }, std::nullopt},
        {"location, not allowed always",
         [place](LockSheetForm& f, Fixture& x) {
             f.kind = LockKind::location;
             f.placeIDs = {place};
             x.authorizedAlways = false;
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        LockSheetModel model(fixture.services(), fixture.add("Focus"));
        c.fill(model.form(), fixture);
        EXPECT_EQ(model.isComplete(), c.expected.has_value());
        EXPECT_EQ(model.builtLock(), c.expected);
    }
}

TEST(LockSheetModelTest, APasswordNeedsTheSameTextTwiceAndTheNoResetAcknowledgement) {
    struct Case {
        const char* password;
        const char* confirm;
        bool noResetOK;
        bool complete;
    };
    const Case cases[] = {
        {"Tovrenqua4", "Tovrenqua4", true, true},    {"Tovrenqua4", "tovrenqua4", true, false},
        {"Tovrenqua4", "Tovrenqua4", false, false},  {"", "", true, false},
        {"caf\xC3\xA9", "cafe\xCC\x81", true, true}, // composed and decomposed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirm);
        Fixture fixture;
        LockSheetModel model(fixture.services(), fixture.add("Focus"));
        model.form().kind = LockKind::password;
        model.form().password = c.password;
        model.form().confirm = c.confirm;
        model.form().noResetOK = c.noResetOK;
        EXPECT_EQ(model.isComplete(), c.complete);
        EXPECT_EQ(model.canSave(), c.complete);
    }
}

TEST(LockSheetModelTest, APasswordLockIsDerivedWhenSavedAndOpensWithThePassword) {
    Fixture fixture;
    const Block block = fixture.add("Focus");
    LockSheetModel model(fixture.services(), block);
    model.form().kind = LockKind::password;
    model.form().password = "Tovrenqua4";
    model.form().confirm = "Tovrenqua4";
    model.form().noResetOK = true;
    EXPECT_TRUE(model.asksConfirmation());
    ASSERT_TRUE(model.save());
    const BlockLock& stored = fixture.stored[block.id].lock;
    EXPECT_TRUE(stored.accepts("Tovrenqua4"));
    EXPECT_FALSE(stored.accepts("tovrenqua4"));
}

TEST(LockSheetModelTest, SeedsTheFormFromTheCurrentLock) {
    Fixture fixture;
    Block block = fixture.add("Focus");
    const auto seeded = [&](BlockLock lock) {
        block.lock = std::move(lock);
        LockSheetModel model(fixture.services(), block);
        model.loadCurrentLock();
        return model.form();
    };
    EXPECT_EQ(seeded(BlockLock::none()).kind, LockKind::none);
    // A timer ending soon opens one hour ahead; a later one keeps its end.
    const LockSheetForm soon = seeded(BlockLock::timer(now + 1200));
    EXPECT_EQ(soon.kind, LockKind::timer);
    EXPECT_EQ(soon.until, now + 3600);
    EXPECT_TRUE(soon.timerChosen);
    EXPECT_EQ(seeded(BlockLock::timer(now + 3 * 86400)).until, now + 3 * 86400);
    const LockSheetForm range = seeded(BlockLock::timeRange({22, 0}, {6, 30}, {Weekday::friday}));
    EXPECT_EQ(range.start, (HourMinute{22, 0}));
    EXPECT_EQ(range.end, (HourMinute{6, 30}));
    EXPECT_EQ(range.days, std::set<Weekday>{Weekday::friday});
    EXPECT_EQ(seeded(BlockLock::delay(300)).delaySeconds, 300);
    EXPECT_EQ(seeded(BlockLock::randomText({ChallengeStyle::words, 9})).text.count, 9);
    const LockSheetForm password = seeded(BlockLock::password("x"));
    EXPECT_EQ(password.kind, LockKind::password);
    EXPECT_TRUE(password.password.empty());
    const Uuid place = Uuid::random();
    const LockSheetForm location = seeded(BlockLock::location(PlaceMode::except, {place}));
    EXPECT_EQ(location.mode, PlaceMode::except);
    EXPECT_EQ(location.placeIDs, std::set<Uuid>{place});
}

// The probe is a lock that always holds, whatever kind is chosen; no lock
// is never refused.
TEST(LockSheetModelTest, AsksTheRefusalWithAHoldingProbeOnEachPath) {
    Fixture fixture;
    Block block = fixture.add("Focus");
    block.websites = {WebsiteRule{"social.example", false}};
    fixture.stored[block.id] = block;
    fixture.refuses = true;
    LockSheetModel model(fixture.services(), block);
    model.form().kind = LockKind::none;
    EXPECT_FALSE(model.refusesLock());
    EXPECT_TRUE(model.canSave());
    model.form().kind = LockKind::randomText;
    EXPECT_TRUE(model.refusesLock());
    EXPECT_FALSE(model.canSave());
    ASSERT_TRUE(fixture.refusalAsked);
    EXPECT_EQ(fixture.refusalAsked->first, block);
    EXPECT_EQ(fixture.refusalAsked->second.lock, BlockLock::delay(10));
    EXPECT_FALSE(model.save());
    EXPECT_EQ(fixture.saves, 0);

    fixture.stored.clear();
    EXPECT_FALSE(model.refusesLock()) << "a deleted block is not refused";
    EXPECT_FALSE(model.save()) << "but nothing is stored for it";

    fixture.settingsRefuses = true;
    fixture.settingsCovers = true;
    std::optional<BlockLock> handed;
    LockSheetModel settings(fixture.services(), block, [&](const BlockLock& lock) { handed = lock; });
    settings.form().kind = LockKind::delay;
    EXPECT_TRUE(settings.refusesLock());
    EXPECT_EQ(fixture.settingsRefusalAsked, std::make_pair(BlockLock::delay(10), true));
    EXPECT_FALSE(settings.save());
    fixture.settingsRefuses = false;
    EXPECT_FALSE(settings.asksConfirmation());
    EXPECT_TRUE(settings.save());
    EXPECT_EQ(handed, BlockLock::delay(60));
}

TEST(LockSheetModelTest, SavesIntoTheStoredBlockAndStaysWhenTheStoreRefuses) {
    Fixture fixture;
    const Block opened = fixture.add("Focus");
    Block changed = fixture.stored[opened.id];
    changed.name = "Renamed meanwhile";
    fixture.stored[opened.id] = changed;
    LockSheetModel model(fixture.services(), opened);
    model.form().kind = LockKind::delay;
    model.form().delaySeconds = 120;
    ASSERT_TRUE(model.save());
    EXPECT_EQ(fixture.stored[opened.id].name, "Renamed meanwhile");
    EXPECT_EQ(fixture.stored[opened.id].lock, BlockLock::delay(120));

    fixture.refuses = true;
    model.form().kind = LockKind::none;
    EXPECT_FALSE(model.save());
    EXPECT_EQ(fixture.stored[opened.id].lock, BlockLock::delay(120));
}

// Each save asks again whether what the sheet edits is locked at that
// moment: a sheet opened before a lock began changes nothing after it.
TEST(LockSheetModelTest, NeitherPathSavesOnceWhatItEditsIsLocked) {
    Fixture fixture;
    const Block block = fixture.add("Focus");
    LockSheetModel onBlock(fixture.services(), block);
    onBlock.form().kind = LockKind::none;
    EXPECT_FALSE(onBlock.isLocked());
    fixture.locked.insert(block.id);
    EXPECT_TRUE(onBlock.isLocked());
    EXPECT_FALSE(onBlock.save());
    EXPECT_EQ(fixture.saves, 0);

    std::optional<BlockLock> handed;
    Block settings = fixture.add("Settings");
    settings.lock = BlockLock::delay(60);
    LockSheetModel onSettings(fixture.services(), settings, [&](const BlockLock& lock) { handed = lock; });
    onSettings.form().kind = LockKind::none;
    fixture.locked.insert(settings.id);
    EXPECT_FALSE(onSettings.isLocked()) << "only the settings lock counts on this path";
    fixture.settingsEngaged = true;
    EXPECT_TRUE(onSettings.isLocked());
    EXPECT_FALSE(onSettings.save());
    EXPECT_EQ(handed, std::nullopt);
}

// The timer form: presets and the custom duration set the end from now,
// never more than a second short of seven days; the end field clears the
// preset.
TEST(LockSheetModelTest, TheTimerFormSetsTheEndFromItsPresetsAndCustomDuration) {
    Fixture fixture;
    LockSheetModel model(fixture.services(), fixture.add("Focus"));
    model.form().kind = LockKind::timer;
    EXPECT_FALSE(model.hintCard()) << "no end chosen yet";

    model.timerPresetChanged(1800);
    EXPECT_EQ(model.form().until, now + 1800);
    EXPECT_TRUE(model.form().timerChosen);
    ASSERT_TRUE(model.hintCard());
    EXPECT_EQ(model.hintCard()->second,
              localized(QStringLiteral("Unlocks %@"), {formattedWeekdayDateTime(now + 1800)}));
    model.form().until = now + 5;
    model.timerPresetChanged(1800);
    EXPECT_EQ(model.form().until, now + 5) << "the chosen pill again moves nothing";
    model.timerPresetChanged(604800);
    EXPECT_EQ(model.form().until, now + 604799);

    struct Custom {
        int days, hours, minutes;
        std::int64_t ahead;
        bool chosen;
    };
    for (const Custom c : {Custom{0, 2, 0, 7200, true}, Custom{0, 0, 0, 0, false},
                           Custom{7, 23, 55, 604799, true}, Custom{1, 0, 5, 86700, true}}) {
        model.form().customDays = c.days;
        model.form().customHours = c.hours;
        model.form().customMinutes = c.minutes;
        model.applyCustomTimer();
        EXPECT_EQ(model.form().until, now + c.ahead) << c.days << " " << c.hours << " " << c.minutes;
        EXPECT_EQ(model.form().timerChosen, c.chosen);
        EXPECT_EQ(model.isComplete(), c.chosen);
    }
    model.timerPresetChanged(customTimer);
    model.setUntil(now + 4000);
    EXPECT_FALSE(model.form().timerPreset);
    EXPECT_TRUE(model.form().timerChosen);
    EXPECT_EQ(model.form().customDays, 1) << "the custom values stay for the next time";
    EXPECT_EQ(model.builtLock(), BlockLock::timer(now + 4000));
}

TEST(LockSheetModelTest, TheTimeRangeExampleNamesTheFirstChosenDayAndTheNextDay) {
    Fixture fixture;
    LockSheetModel model(fixture.services(), fixture.add("Focus"));
    auto& form = model.form();
    form.kind = LockKind::timeRange;
    form.days = {Weekday::saturday};
    model.toggleDay(Weekday::friday);
    form.start = {22, 0};
    form.end = {6, 0};
    const QString times[] = {formattedTime(model.timeToday({22, 0})), formattedTime(model.timeToday({6, 0}))};
    EXPECT_EQ(model.exampleLine(), localized(QStringLiteral("%@ locked %@ to %@ the next day"),
                                             {weekdayName(6), times[0], times[1]}));
    EXPECT_EQ(weekdayName(6), QStringLiteral("Friday"));
    form.end = {22, 0};
    EXPECT_FALSE(model.exampleLine().contains(QStringLiteral("next day")));
    EXPECT_FALSE(model.isComplete());
    model.toggleDay(Weekday::friday);
    model.toggleDay(Weekday::saturday);
    EXPECT_TRUE(model.exampleLine().startsWith(QStringLiteral("Pick a day:")));
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(weekdayName(1), QStringLiteral("الأحد"));
}

TEST(LockSheetModelTest, TheRandomTextFormSwitchesStyleFromItsDefaultLength) {
    Fixture fixture;
    LockSheetSamples samples{std::string(512, 'k'), std::vector<std::string>(50, "moor")};
    LockSheetModel model(fixture.services(), fixture.add("Focus"), {}, samples);
    model.form().kind = LockKind::randomText;
    model.setChallengeLength(40.9);
    EXPECT_EQ(model.form().text, (ChallengeSpec{ChallengeStyle::characters, 40}));
    EXPECT_EQ(model.sampleText(), QString(40, QLatin1Char('k')));
    model.setChallengeStyle(ChallengeStyle::words);
    EXPECT_EQ(model.form().text, (ChallengeSpec{ChallengeStyle::words, 12}));
    EXPECT_EQ(model.sampleText().split(QLatin1Char(' ')).size(), 12);
    model.setChallengeLength(30);
    model.setChallengeStyle(ChallengeStyle::words);
    EXPECT_EQ(model.form().text.count, 30) << "the style already chosen keeps its length";
    model.setChallengeStyle(ChallengeStyle::characters);
    EXPECT_EQ(model.form().text.count, 128);
}

TEST(LockSheetModelTest, TheHintCardsFollowTheKindAndThePath) {
    Fixture fixture;
    const Block block = fixture.add("Focus");
    LockSheetModel forBlock(fixture.services(), block);
    LockSheetModel forSettings(fixture.services(), block, [](const BlockLock&) {});
    forBlock.form().kind = forSettings.form().kind = LockKind::delay;
    EXPECT_EQ(forBlock.hintCard()->second,
              localized(QStringLiteral("You can switch it off in %@"), {QStringLiteral("01:00")}));
    EXPECT_EQ(forSettings.hintCard()->second,
              localized(QStringLiteral("Settings open in %@"), {QStringLiteral("01:00")}));
    forBlock.form().delaySeconds = 45;
    EXPECT_TRUE(forBlock.hintCard()->second.endsWith(QStringLiteral("00:45")));
    forBlock.form().kind = LockKind::restart;
    EXPECT_FALSE(forBlock.hintCard()->second.contains(QStringLiteral("Apple")));
    forBlock.form().kind = LockKind::none;
    EXPECT_FALSE(forBlock.hintCard());

    forBlock.form().kind = LockKind::password;
    forBlock.form().password = "Tovrenqua4";
    EXPECT_FALSE(forBlock.passwordMismatch()) << "nothing said while the confirmation is empty";
    forBlock.form().confirm = "tovrenqua4";
    EXPECT_EQ(forBlock.passwordMismatch(), localized(QStringLiteral("The passwords don't match.")));
    forBlock.form().confirm = "Tovrenqua4";
    EXPECT_FALSE(forBlock.passwordMismatch());
    forBlock.form().password = "caf\xC3\xA9";
    forBlock.form().confirm = "cafe\xCC\x81";
    EXPECT_FALSE(forBlock.passwordMismatch()) << "the same password, composed and decomposed";
    forBlock.form().password = forBlock.form().confirm = "Tovrenqua4";
    EXPECT_FALSE(forBlock.isComplete()) << "not without the no-reset acknowledgement";
}

TEST(LockSheetModelTest, TheConfirmationSaysWhatIsBlockedAndHowItWillHold) {
    Fixture fixture;
    Block block = fixture.add("Focus");
    auto sites = [](std::initializer_list<const char*> patterns) {
        std::vector<WebsiteRule> rules;
        for (const char* pattern : patterns) {
            rules.push_back(WebsiteRule{pattern, false});
        }
        return rules;
    };
    struct Case {
        const char* name;
        std::vector<WebsiteRule> websites;
        bool adult;
        std::size_t apps;
        bool enabled;
        LockKind kind;
        QStringList lines;
    };
    const QStringList closedNote{
        QStringLiteral("While it's locked, browsers that aren't connected are closed: Firefox.")};
    const std::vector<Case> cases = {
        {"four sites",
         sites({"a.com", "b.com", "c.com", "d.com"}),
         false,
         0,
         true,
         LockKind::delay,
         {QStringLiteral("Blocked: a.com, b.com, c.com and 1 more"),
          QStringLiteral("To undo it, you'll have to wait out a countdown."), closedNote[0]}},
        {"three sites, adult content and apps, switched off",
         sites({"a.com", "b.com", "c.com"}),
         true,
         2,
         false,
         LockKind::randomText,
         {QStringLiteral("Blocked: a.com, b.com, c.com · Adult content · 2 apps"),
          QStringLiteral("To undo it, you'll have to type a long random text, with no paste."),
          QStringLiteral("Its apps close as soon as they open."), closedNote[0],
          QStringLiteral("Starts when you switch the block on")}},
        {"only exceptions", {WebsiteRule{"ok.com", true}}, false, 0, true, LockKind::none, {}},
    };
    fixture.closedBrowsers = {QStringLiteral("Firefox")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block.websites = c.websites;
        block.presets = c.adult ? std::set<PresetID>{PresetID::adult} : std::set<PresetID>{};
        block.apps.assign(c.apps, AppRule{});
        block.isEnabled = c.enabled;
        fixture.stored[block.id] = block;
        LockSheetModel model(fixture.services(), block);
        model.form().kind = c.kind;
        EXPECT_EQ(model.confirmationMessage(), c.lines.join(QStringLiteral("\n\n")));
    }

    // A place lock names the chosen places in their saved order; a deleted
    // block is described from the block the sheet was opened for.
    const Uuid home = Uuid::random();
    const Uuid library = Uuid::random();
    fixture.places = {{library, "Library"}, {home, "Home"}, {Uuid::random(), "Gym"}};
    block.websites.clear();
    block.apps.clear();
    block.isEnabled = true;
    fixture.stored.clear();
    LockSheetModel model(fixture.services(), block);
    model.form().kind = LockKind::location;
    model.form().placeIDs = {home, library};
    EXPECT_EQ(
        model.confirmationMessage(),
        QStringLiteral("While you're at Library, Home, it blocks and you can't switch it off, change it or "
                       "delete it."));
    model.form().mode = PlaceMode::except;
    EXPECT_TRUE(model.confirmationMessage().startsWith(QStringLiteral("Everywhere except Library, Home,")));
    EXPECT_EQ(model.confirmationTitle(), QStringLiteral("Lock “Focus”?"));
}

} // namespace
} // namespace halvenmoor
