#include "Halvenmoor/locks/UnlockSheet.h"

#include <map>
#include <memory>

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "tests/Halvenmoor/locks/UnlockTestSupport.h"

namespace halvenmoor {
namespace {

using UnlockSheetTest = test::UnlockFixture;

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
