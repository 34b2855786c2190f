#include "Halvenmoor/locks/LockSheet.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "tests/Halvenmoor/locks/LockSheetTestSupport.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::now;

class LockSheetTest : public ::testing::Test {
  protected:
    std::unique_ptr<LockSheet> open(const Block& block, LockSheetModel::OnSave onSave = {}) {
        auto sheet = std::make_unique<LockSheet>(fixture.services(), block, std::move(onSave),
                                                 LockSheetSamples{std::string(512, 'q'), {}});
        sheet->show();
        return sheet;
    }
    QPushButton* alertButton(const LockSheet& sheet, const QString& title) {
        if (sheet.confirmation() == nullptr) {
            return nullptr;
        }
        for (QAbstractButton* button : sheet.confirmation()->buttons()) {
            if (button->text() == title) {
                return qobject_cast<QPushButton*>(button);
            }
        }
        return nullptr;
    }
    testing::LockSheetFixture fixture;
};

TEST_F(LockSheetTest, NoLockIsSavedAtOnceAndATimerOnlyAfterTheConfirmation) {
    Block block = fixture.add("Focus");
    block.websites = {WebsiteRule{"news.example", false}};
    fixture.stored[block.id] = block;
    auto sheet = open(block);
    EXPECT_TRUE(sheet->kindButton(LockKind::none)->isChecked());
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Save"));
    ASSERT_TRUE(sheet->mainButton()->isEnabled());
    sheet->mainButton()->click();
    EXPECT_EQ(sheet->confirmation(), nullptr);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(fixture.saves, 1);

    sheet = open(block);
    sheet->kindButton(LockKind::timer)->click();
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Set lock"));
    EXPECT_FALSE(sheet->mainButton()->isEnabled()) << "no end chosen yet";
    EXPECT_FALSE(sheet->hintCardText()->isVisibleTo(sheet.get()));
    sheet->presets()->pill(0)->click(); // 30 minutes
    ASSERT_TRUE(sheet->mainButton()->isEnabled());
    EXPECT_TRUE(sheet->hintCardText()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->statusLine()->text().isEmpty()) << "the summary says until when";
    sheet->presets()->pill(5)->click(); // custom: two hours to start with
    EXPECT_TRUE(sheet->customRow()->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->model().form().until, now + 7200);

    sheet->mainButton()->click();
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_EQ(sheet->confirmation()->text(), QStringLiteral("Lock “Focus”?"));
    alertButton(*sheet, QStringLiteral("Cancel"))->click();
    EXPECT_EQ(sheet->result(), 0) << "cancelling the alert keeps the sheet";
    EXPECT_EQ(fixture.stored[block.id].lock, BlockLock::none());
    sheet->mainButton()->click();
    alertButton(*sheet, QStringLiteral("Set lock"))->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(fixture.stored[block.id].lock, BlockLock::timer(now + 7200));
}

TEST_F(LockSheetTest, APasswordShowsAMismatchAndSurvivesASwitchOfKind) {
    const Block block = fixture.add("Focus");
    auto sheet = open(block);
    sheet->kindButton(LockKind::password)->click();
    QTest::keyClicks(sheet->passwordField(), "Tovrenqua4");
    EXPECT_FALSE(sheet->mismatchLine()->isVisibleTo(sheet.get()));
    QTest::keyClicks(sheet->confirmField(), "tovrenqua4");
    EXPECT_TRUE(sheet->mismatchLine()->isVisibleTo(sheet.get()));
    sheet->kindButton(LockKind::timer)->click();
    sheet->kindButton(LockKind::password)->click();
    EXPECT_EQ(sheet->passwordField()->text(), QStringLiteral("Tovrenqua4"));
    sheet->confirmField()->setText(QStringLiteral("Tovrenqua4"));
    EXPECT_FALSE(sheet->mismatchLine()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->mainButton()->isEnabled()) << "not before the no-reset acknowledgement";
    sheet->noResetRow()->request(true);
    ASSERT_TRUE(sheet->mainButton()->isEnabled());
    sheet->mainButton()->click();
    alertButton(*sheet, QStringLiteral("Set lock"))->click();
    EXPECT_TRUE(fixture.stored[block.id].lock.accepts("Tovrenqua4"));
}

TEST_F(LockSheetTest, ARefusedLockShowsTheRedLineAndTheSettingsPathSavesWithoutAsking) {
    Block block = fixture.add("Focus");
    block.websites = {WebsiteRule{"news.example", false}};
    fixture.stored[block.id] = block;
    fixture.refuses = true;
    auto sheet = open(block);
    sheet->kindButton(LockKind::delay)->click();
    EXPECT_EQ(sheet->statusLine()->paletteColorName(), PaletteColor::danger);
    EXPECT_FALSE(sheet->mainButton()->isEnabled());
    sheet->kindButton(LockKind::none)->click();
    EXPECT_FALSE(sheet->statusLine()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->mainButton()->isEnabled());

    std::optional<BlockLock> handed;
    auto settings = open(block, [&](const BlockLock& lock) { handed = lock; });
    settings->kindButton(LockKind::delay)->click();
    settings->presets()->pill(2)->click(); // five minutes
    settings->mainButton()->click();
    EXPECT_EQ(settings->confirmation(), nullptr);
    EXPECT_EQ(handed, BlockLock::delay(300));
    EXPECT_EQ(settings->result(), QDialog::Accepted);
}

// "None (lock)" only tells the tables which "None" is meant.
TEST_F(LockSheetTest, TheKindsAreNamedWithoutTheirKeysContext) {
    const Block block = fixture.add("Focus");
    auto sheet = open(block);
    EXPECT_EQ(sheet->kindButton(LockKind::none)->text(), QStringLiteral("None"));
    EXPECT_EQ(sheet->kindButton(LockKind::timeRange)->text(), QStringLiteral("Time Range"));
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    sheet = open(block);
    EXPECT_EQ(sheet->kindButton(LockKind::none)->text(), QStringLiteral("بلا"));
}

TEST_F(LockSheetTest, TheSheetOpensOnTheLockInForce) {
    Block block = fixture.add("Focus");
    block.lock = BlockLock::randomText({ChallengeStyle::words, 9});
    fixture.stored[block.id] = block;
    auto sheet = open(block);
    EXPECT_TRUE(sheet->kindButton(LockKind::randomText)->isChecked());
    EXPECT_EQ(sheet->lengthSlider()->value(), 9);
    EXPECT_EQ(sheet->lengthSlider()->maximum(), 50);
}

} // namespace
} // namespace halvenmoor
