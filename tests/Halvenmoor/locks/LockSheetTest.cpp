#include "Halvenmoor/locks/LockSheet.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PlainDateField.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "tests/Halvenmoor/locks/LockSheetTestSupport.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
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

QDateTime shownOf(const PlainDateField& field) {
    return field.dateTime();
}

QDateTime local(Date date) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date.unix()));
}

// The end shown is the end the summary names, and the keyboard moves it: in
// English through the one field, in Arabic through the date and the time
// beside it.
TEST_F(LockSheetTest, TheEndFieldShowsTheChosenEndAndTheKeyboardMovesIt) {
    // Eight in the morning here, so an hour more or less stays on the day.
    const Date morning =
        Date::fromUnix(static_cast<double>(QDateTime(QDate(2026, 12, 14), QTime(8, 0)).toSecsSinceEpoch()));
    for (const auto language : AppLanguage::allChoices) {
        SCOPED_TRACE(AppLanguage::rawValue(language).toStdString());
        testing::LanguageScope scope(language);
        const Block block = fixture.add("Focus");
        auto sheet = open(block);
        fixture.locks.time = morning;
        sheet->kindButton(LockKind::timer)->click();
        sheet->presets()->pill(2)->click(); // 4 hours
        const Date chosen = morning + 14400;
        ASSERT_EQ(sheet->model().form().until, chosen);
        const bool arabic = language == AppLanguage::Choice::arabic;
        PlainDateField* time = arabic ? sheet->untilTimeField() : sheet->untilField();
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(arabic, time->isTimeOnly());
        EXPECT_EQ(shownOf(*sheet->untilField()).date(), local(chosen).date());
        EXPECT_EQ(shownOf(*time), local(chosen));
        EXPECT_TRUE(sheet->hintCardText()->text().contains(formattedTime(chosen)))
            << sheet->hintCardText()->text().toStdString();
        ASSERT_TRUE(testing::waitForLayout(*sheet));
        const QStringList cut = testing::cutTexts(*sheet);
        EXPECT_TRUE(cut.isEmpty()) << "the whole end shows: " << cut.join(QLatin1Char('\n')).toStdString();

        time->setFocus();
        time->setCurrentSection(QDateTimeEdit::HourSection);
        QTest::keyClick(time, Qt::Key_Up);
        EXPECT_EQ(sheet->model().form().until, chosen + 3600);
        EXPECT_EQ(shownOf(*time), local(chosen + 3600));
        EXPECT_TRUE(sheet->hintCardText()->text().contains(formattedTime(chosen + 3600)));
        EXPECT_FALSE(sheet->presets()->selection().has_value()) << "an end of one's own";
        QTest::keyClick(time, Qt::Key_Down);
        QTest::keyClick(time, Qt::Key_Down);
        EXPECT_EQ(sheet->model().form().until, chosen - 3600);

        // Typed over the chosen hour.
        time->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(time, QStringLiteral("9"));
        QTest::keyClick(time, Qt::Key_Tab);
        EXPECT_EQ(local(sheet->model().form().until).time(), QTime(9, 0));
        EXPECT_EQ(local(sheet->model().form().until).date(), local(chosen).date());
        EXPECT_EQ(shownOf(*time), local(sheet->model().form().until));

        // A day on, at the same time, through the date.
        const Date typed = sheet->model().form().until;
        PlainDateField* date = sheet->untilField();
        date->setFocus();
        date->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(date, Qt::Key_Up);
        EXPECT_EQ(sheet->model().form().until, typed + 86400);
        EXPECT_EQ(shownOf(*time), local(typed + 86400));
    }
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
