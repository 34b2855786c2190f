#include "Halvenmoor/locks/UnlockSheetModel.h"

#include <limits>
#include <map>
#include <memory>

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/PasswordBackOff.h"
#include "tests/Halvenmoor/locks/UnlockTestSupport.h"

namespace halvenmoor {
namespace {

using testing::start;
using UnlockTest = testing::UnlockFixture;

TEST_F(UnlockTest, TheWaitGrowsFromTheThirdFailureAndSaturates) {
    const std::pair<std::int64_t, std::int64_t> table[] = {
        {0, 0},      {1, 0},
        {2, 0},      {3, 30},
        {4, 60},     {5, 120},
        {6, 240},    {7, 480},
        {8, 600},    {9, 600},
        {40, 600},   {64, 600},
        {1000, 600}, {std::numeric_limits<std::int64_t>::max(), 600},
    };
    for (const auto& [failures, wait] : table) {
        EXPECT_EQ(PasswordBackOff::waitAfter(failures), wait) << failures;
    }
}

TEST_F(UnlockTest, TheBackOffSurvivesARestartAndACorrectPasswordClearsIt) {
    const QString id = QStringLiteral("settings");
    EXPECT_FALSE(backOff.recordFailure(id, start));
    EXPECT_FALSE(backOff.recordFailure(id, start));
    EXPECT_EQ(backOff.recordFailure(id, start), start + 30);
    EXPECT_FALSE(backOff.waitUntil(QStringLiteral("other"))) << "one count per lock";
    settings->sync();

    auto restarted = defaults();
    PasswordBackOff again(*restarted);
    EXPECT_EQ(again.failures(id), 3);
    EXPECT_EQ(again.waitUntil(id), start + 30);
    EXPECT_EQ(again.recordFailure(id, start + 40), start + 100);
    again.clear(id);
    EXPECT_EQ(again.failures(id), 0);
    EXPECT_FALSE(again.waitUntil(id));
    EXPECT_FALSE(again.recordFailure(id, start)) << "the next wrong password is the first again";

    // A count far beyond any real one still waits the longest, never none.
    restarted->setValue(QStringLiteral("passwordFails.") + id,
                        static_cast<qlonglong>(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(again.recordFailure(id, start), start + 600);
}

TEST_F(UnlockTest, APasswordIsTakenOnlyOutsideTheWait) {
    const Block block = add(BlockLock::password("Tovrenqua4"));
    UnlockSheetModel model(services(), block, UnlockPurpose::block);
    EXPECT_EQ(model.backOffID(), QString::fromStdString(block.id.text()));
    EXPECT_EQ(model.submitPassword(QString()), UnlockSheetModel::Submit::ignored);
    EXPECT_EQ(model.submitPassword(QStringLiteral("one")), UnlockSheetModel::Submit::wrong);
    EXPECT_EQ(model.submitPassword(QStringLiteral("two")), UnlockSheetModel::Submit::wrong);
    EXPECT_EQ(model.secondsToWait(), 0);
    EXPECT_EQ(model.submitPassword(QStringLiteral("three")), UnlockSheetModel::Submit::wrong);
    EXPECT_TRUE(model.wrong());
    EXPECT_EQ(model.secondsToWait(), 30);
    now = start + 29.2;
    EXPECT_EQ(model.secondsToWait(), 1) << "rounded up";
    EXPECT_EQ(model.submitPassword(QStringLiteral("Tovrenqua4")), UnlockSheetModel::Submit::ignored);
    EXPECT_TRUE(stored[block.id].isEnabled);

    UnlockSheetModel reopened(services(), block, UnlockPurpose::block);
    reopened.loadWait();
    EXPECT_EQ(reopened.secondsToWait(), 1) << "closing the sheet skips nothing";
    now = start + 30;
    EXPECT_EQ(reopened.submitPassword(QStringLiteral("Tovrenqua4")), UnlockSheetModel::Submit::finished);
    EXPECT_FALSE(stored[block.id].isEnabled);
    EXPECT_EQ(backOff.failures(reopened.backOffID()), 0);
}

TEST_F(UnlockTest, TypingTheWholeCodeMeetsTheLockAndAWrongKeyIsReported) {
    const Block block = add(BlockLock::randomText({ChallengeStyle::characters, 16}));
    UnlockSheetModel model(services(), block, UnlockPurpose::block, {}, QStringLiteral("Ab3\u00E9"));
    const std::pair<const char*, UnlockSheetModel::Typing> steps[] = {
        {"", UnlockSheetModel::Typing::kept},
        {"A", UnlockSheetModel::Typing::kept},
        {"Ab", UnlockSheetModel::Typing::kept},
        {"Ab4", UnlockSheetModel::Typing::wrongKey},
        {"ab", UnlockSheetModel::Typing::wrongKey},
        {"Ab3", UnlockSheetModel::Typing::kept},
        {"Ab3e\xCC\x81", UnlockSheetModel::Typing::finished}, // decomposed é
    };
    for (const auto& [typed, expected] : steps) {
        EXPECT_EQ(model.typedChanged(QString::fromUtf8(typed)), expected) << typed;
    }
    EXPECT_FALSE(stored[block.id].isEnabled);
    EXPECT_EQ(saves, 1);
}

// What finishing does, by what holds the block when the lock is met.
TEST_F(UnlockTest, FinishSwitchesOffOnlyTheStoredBlockWithTheLockThatWasMet) {
    struct Case {
        const char* name;
        std::function<void(Block&)> meanwhile; // changes the stored block
        bool coverEngaged;
        bool gone;
        bool switchedOff;
    };
    const std::vector<Case> cases = {
        {"as met", [](Block&) {}, false, false, true},
        {"renamed meanwhile", [](Block& b) { b.name = "Renamed"; }, false, false, true},
        {"lock changed meanwhile", [](Block& b) { b.lock = BlockLock::delay(9999); }, false, false, false},
        {"held by the settings lock", [](Block&) {}, true, false, false},
        {"deleted meanwhile", [](Block&) {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stored.clear();
        const Block met = add(BlockLock::delay(60));
        c.meanwhile(stored[met.id]);
        if (c.gone) {
            stored.erase(met.id);
        }
        coverEngaged = c.coverEngaged;
        UnlockSheetModel model(services(), met, UnlockPurpose::block);
        model.finish();
        if (!c.gone) {
            EXPECT_EQ(!stored[met.id].isEnabled, c.switchedOff);
        }
    }
    EXPECT_EQ(stored.size(), 0u);

    int unlocked = 0;
    const Block settings = add(BlockLock::delay(60));
    UnlockSheetModel model(services(), settings, UnlockPurpose::settings, [&] { ++unlocked; });
    EXPECT_EQ(model.backOffID(), QStringLiteral("settings"));
    model.finish();
    EXPECT_EQ(unlocked, 1);
    EXPECT_TRUE(stored[settings.id].isEnabled) << "the settings path switches no block off";
}

} // namespace
} // namespace halvenmoor
