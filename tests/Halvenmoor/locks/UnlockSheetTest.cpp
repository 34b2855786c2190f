#include "Halvenmoor/locks/UnlockSheet.h"

#include <map>
#include <memory>

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/Halvenmoor/locks/UnlockTestSupport.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using UnlockSheetTest = testing::UnlockFixture;

TEST_F(UnlockSheetTest, TypingTheCodeSwitchesTheBlockOffAndAWrongKeyStartsOver) {
    const Block block = add(BlockLock::randomText({ChallengeStyle::characters, 16}));
    UnlockSheet sheet(services(), block, UnlockPurpose::block, {}, QStringLiteral("Ab3d"));
    sheet.show();
    NoPasteTextField* field = sheet.typingField();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Ab"));
    EXPECT_EQ(sheet.counterText(), QStringLiteral("\u200E2 / 4"));
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(sheet.flashing());
    EXPECT_TRUE(stored[block.id].isEnabled);
    QTest::keyClicks(field, QStringLiteral("Ab3d"));
    EXPECT_FALSE(stored[block.id].isEnabled);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(UnlockSheetTest, AnEndedDelayLetsTheButtonSwitchTheBlockOff) {
    const Block waiting = add(BlockLock::delay(600));
    UnlockSheet long_(services(), waiting, UnlockPurpose::block, {}, QString());
    EXPECT_EQ(long_.left(), 600);
    EXPECT_FALSE(long_.actionButton()->isEnabled());

    const Block block = add(BlockLock::delay(0));
    UnlockSheet sheet(services(), block, UnlockPurpose::block, {}, QString());
    ASSERT_TRUE(sheet.actionButton()->isEnabled());
    sheet.actionButton()->click();
    EXPECT_FALSE(stored[block.id].isEnabled);
    EXPECT_TRUE(stored[waiting.id].isEnabled);
}

// The countdown reads the boot clock: setting the wall clock forward skips
// none of it, while time that passes (asleep or not) counts.
TEST_F(UnlockSheetTest, TheDelayCountsDownOnTheBootClock) {
    const Block block = add(BlockLock::delay(600));
    UnlockSheet sheet(services(), block, UnlockPurpose::block, {}, QString());
    clock->set(clock->now() + 3600);
    clock->advance(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.left() != 600; }, 10000));
    EXPECT_EQ(sheet.left(), 590);
    EXPECT_FALSE(sheet.actionButton()->isEnabled());
    clock->advance(590);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.left() == 0; }, 10000));
    EXPECT_TRUE(sheet.actionButton()->isEnabled());
}

// Before a location fix the sheet can only say the place isn't known; after
// one it says what lets go, in both tables.
TEST_F(UnlockSheetTest, ALocationLockSaysWhatLetsGoOnceTheLocationIsKnown) {
    const QString known = QStringLiteral("It unlocks when you are somewhere its location rule doesn't hold. "
                                         "Leaving takes about two minutes to "
                                         "count.");
    const Block block = add(BlockLock::location(PlaceMode::only, {Uuid::random()}));
    bool fixed = false;
    UnlockSheetServices withFixes = services();
    withFixes.locationKnown = [&fixed] { return fixed; };
    UnlockSheet sheet(withFixes, block, UnlockPurpose::block, {}, QString());
    ASSERT_NE(sheet.locationText(), nullptr);
    EXPECT_EQ(
        sheet.locationText()->text(),
        localized(QStringLiteral("It stays locked until this Mac's location is known. Check that Wi-Fi and "
                                 "Location Services are on.")));
    fixed = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.locationText()->text() == known; }, 10000));

    const testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    UnlockSheet inArabic(withFixes, block, UnlockPurpose::block, {}, QString());
    EXPECT_EQ(
        inArabic.locationText()->text(),
        QStringLiteral("يُفتح القفل حين تكون في مكان لا تنطبق فيه قاعدة الموقع الخاصة به. تُحتسب المغادرة "
                       "بعد دقيقتين تقريبًا."));
}

TEST_F(UnlockSheetTest, WrongPasswordsShowTheWaitAndDisableTheField) {
    const Block block = add(BlockLock::password("right"));
    UnlockSheet sheet(services(), block, UnlockPurpose::block, {}, QString());
    QLineEdit* field = sheet.passwordField();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(sheet.actionButton()->isEnabled()) << "an empty password";
    for (const char* guess : {"a", "b"}) {
        QTest::keyClicks(field, QString::fromUtf8(guess));
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ(sheet.messageText(), QStringLiteral("That's not the password."));
    QTest::keyClicks(field, QStringLiteral("c"));
    sheet.actionButton()->click();
    EXPECT_EQ(sheet.messageText(), QStringLiteral("Try again in 00:30."));
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(stored[block.id].isEnabled);
}

} // namespace
} // namespace halvenmoor
