#include "Halvenmoor/schedules/SchedulesView.h"

#include <filesystem>

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/schedules/ObservableSchedulesStore.h"
#include "Halvenmoor/schedules/ScheduleEditor.h"
#include "Halvenmoor/schedules/WeekGrid.h"
#include "Halvenmoor/schedules/WeekdayNames.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/WarningLine.h"

namespace halvenmoor {
namespace {

Block block(const char* name, bool empty) {
    Block made;
    made.id = Uuid::random();
    made.name = name;
    if (!empty) {
        made.apps.push_back(AppRule{"org.example.Game", "Game", std::nullopt});
    }
    return made;
}

Schedule schedule(const Uuid& blockID, std::set<Weekday> days, HourMinute start, HourMinute end,
                  bool enabled = true) {
    return Schedule{Uuid::random(), blockID, Tier::firm, std::move(days), start, end, enabled};
}

std::vector<Weekday> week() {
    return {mondayFirst.begin(), mondayFirst.end()};
}

TEST(WeekGridTest, EachScheduleIsDrawnInItsDaysFromItsStartForItsLength) {
    WeekGrid grid([](const Uuid&) { return QStringLiteral("—"); }, week(), 24);
    grid.resize(WeekGrid::hourColumnWidth + 7 * 100, 700);
    const Uuid id = Uuid::random();
    const Schedule overnight = schedule(id, {Weekday::friday}, {22, 0}, {6, 0});
    const Schedule shortOne = schedule(id, {Weekday::tuesday}, {9, 0}, {9, 10});
    const Schedule lastHour = schedule(id, {Weekday::sunday}, {23, 0}, {0, 0});
    const Schedule threeDays =
        schedule(id, {Weekday::monday, Weekday::wednesday, Weekday::friday}, {8, 0}, {9, 0});
    const Schedule edited = schedule(id, {Weekday::monday}, {30, 75}, {-3, 0});
    grid.setSchedules({overnight, shortOne, lastHour, threeDays, edited});

    const auto night = grid.blockRect(overnight, Weekday::friday);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->top(), WeekGrid::headerHeight + 22 * 24);
    EXPECT_EQ(night->height(), 8 * 24);
    EXPECT_FALSE(grid.blockRect(overnight, Weekday::saturday));
    EXPECT_GE(grid.sizeHint().height(), night->bottom()) << "the night runs below the last row";
    EXPECT_EQ(grid.blockRect(shortOne, Weekday::tuesday)->height(), 12);
    EXPECT_EQ(grid.blockRect(lastHour, Weekday::sunday)->height(), 24);
    int days = 0;
    for (const Weekday day : week()) {
        days += grid.blockRect(threeDays, day) ? 1 : 0;
    }
    EXPECT_EQ(days, 3);
    EXPECT_TRUE(grid.blockRect(edited, Weekday::monday)); // drawn somewhere, never a failure
    grid.show();
    QCoreApplication::processEvents();

    // Clicks: a block selects the topmost schedule under it, an empty hour creates.
    std::optional<Schedule> selected;
    std::optional<std::pair<Weekday, int>> created;
    grid.onSelect = [&](const Schedule& chosen) { selected = chosen; };
    grid.onCreate = [&](Weekday day, int hour) { created = std::make_pair(day, hour); };
    QTest::mouseClick(&grid, Qt::LeftButton, {}, night->center().toPoint());
    EXPECT_EQ(selected, overnight);
    const QRectF tuesday = *grid.blockRect(shortOne, Weekday::tuesday);
    QTest::mouseClick(&grid, Qt::LeftButton, {},
                      QPoint(static_cast<int>(tuesday.center().x()), WeekGrid::headerHeight + 14 * 24 + 5));
    EXPECT_EQ(created, std::make_pair(Weekday::tuesday, 14));
}

class SchedulesViewTest : public ::testing::Test {
  protected:
    SchedulesServices services() {
        SchedulesServices made;
        made.store = &store;
        made.blocks = [this]() -> const std::vector<Block>& { return blocks; };
        made.guardAvailable = [this] { return guard; };
        made.unlockSettings = [this](const std::optional<QString>& name, std::function<void()> closed) {
            unlockedFor = name;
            if (unlockSucceeds) {
                locked = false;
            }
            closed();
        };
        return made;
    }

    QTemporaryDir folder;
    ObservableSchedulesStore store{folder.path().toStdString()};
    std::vector<Block> blocks{block("Empty", true), block("Study", false)};
    bool guard = false;
    bool locked = false;
    bool unlockSucceeds = false;
    std::optional<std::optional<QString>> unlockedFor;
};

TEST_F(SchedulesViewTest, AnHourMakesANewFirmScheduleWithTheFirstBlockThatBlocksSomething) {
    SchedulesView view(services());
    view.create(Weekday::tuesday, 14);
    ASSERT_TRUE(view.editor());
    const Schedule& made = view.editor()->schedule();
    EXPECT_EQ(made.blockID, blocks[1].id);
    EXPECT_EQ(made.weekdays, std::set<Weekday>{Weekday::tuesday});
    EXPECT_EQ(made.start, (HourMinute{14, 0}));
    EXPECT_EQ(made.end, (HourMinute{15, 0}));
    EXPECT_EQ(made.tier, Tier::firm);
    EXPECT_TRUE(made.enabled);
    EXPECT_TRUE(view.editor()->isNew());
    EXPECT_TRUE(view.editor()->canSave());
    view.editor()->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.schedules().empty());

    blocks.clear();
    view.refresh();
    EXPECT_FALSE(view.newButton()->isEnabled());
    view.create(Weekday::monday, 9);
    EXPECT_FALSE(view.editor());
}

// A schedule that can't be written is kept and said so, as the other screens
// say it, until a later change is written.
TEST_F(SchedulesViewTest, AFailedSaveShowsALineUntilASaveWorks) {
    SchedulesView view(services());
    view.show();
    EXPECT_FALSE(view.saveWarning()->isVisibleTo(&view));
    const std::filesystem::path file = folder.filePath(QStringLiteral("schedules.json")).toStdString();
    std::filesystem::create_directories(file / "in-the-way");
    const Schedule first = schedule(blocks[1].id, {Weekday::monday}, {9, 0}, {10, 0});
    store.upsert(first);
    EXPECT_EQ(store.schedules(), std::vector<Schedule>{first});
    EXPECT_TRUE(view.saveWarning()->isVisibleTo(&view));
    EXPECT_EQ(view.saveWarning()->text(), QStringLiteral("Some changes couldn't be saved."));

    std::filesystem::remove_all(file);
    const Schedule second = schedule(blocks[1].id, {Weekday::friday}, {9, 0}, {10, 0});
    store.upsert(second);
    EXPECT_FALSE(view.saveWarning()->isVisibleTo(&view));
    EXPECT_EQ(SchedulesStore(folder.path().toStdString()).schedules(), (std::vector<Schedule>{first, second}))
        << "the next save wrote the earlier change too";
}

TEST_F(SchedulesViewTest, AProtectedScheduleOpensOnlyAfterASuccessfulUnlock) {
    store.store().isLocked = [this] { return locked; };
    const Schedule on = schedule(blocks[1].id, {Weekday::monday}, {9, 0}, {10, 0});
    store.upsert(on);
    locked = true;
    SchedulesView view(services());
    view.select(on);
    EXPECT_EQ(unlockedFor, std::optional<QString>(QStringLiteral("Study")));
    EXPECT_FALSE(view.editor()) << "a cancelled unlock opens nothing";
    unlockSucceeds = true;
    view.select(on);
    ASSERT_TRUE(view.editor());
    EXPECT_FALSE(view.editor()->isNew());
}

// An editor opened while the settings were open: once the settings lock
// protects the schedule again, a save changes nothing and closes the
// editor, and an editor left alone closes by itself.
TEST_F(SchedulesViewTest, AnEditorWhoseScheduleBecomesProtectedClosesAndChangesNothing) {
    store.store().isLocked = [this] { return locked; };
    const Schedule on = schedule(blocks[1].id, {Weekday::monday}, {9, 0}, {10, 0});
    store.upsert(on);
    SchedulesView view(services());
    view.select(on);
    QPointer<ScheduleEditor> editor = view.editor();
    ASSERT_TRUE(editor);
    editor->toggleDay(Weekday::tuesday);
    locked = true;
    editor->save();
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_EQ(store.schedules(), std::vector<Schedule>{on});
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 10000));

    locked = false;
    view.select(on);
    QPointer<ScheduleEditor> left = view.editor();
    ASSERT_TRUE(left);
    locked = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.isNull(); }, 10000));
    EXPECT_EQ(store.schedules(), std::vector<Schedule>{on});
}

TEST_F(SchedulesViewTest, TheEditorSavesOnlyWithDaysATimeSpanAndABlock) {
    const Schedule stored = schedule(blocks[1].id, {Weekday::monday}, {9, 0}, {10, 0});
    std::vector<Schedule> saved;
    ScheduleEditorServices editorServices;
    editorServices.blocks = [this]() -> const std::vector<Block>& { return blocks; };
    editorServices.guardAvailable = [] { return false; };
    editorServices.upsert = [&](const Schedule& changed) { saved.push_back(changed); };
    ScheduleEditor editor(editorServices, stored, true, week());
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    editor.toggleDay(Weekday::monday);
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    editor.dayChip(Weekday::sunday)->click();
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    editor.setTimes({22, 0}, {6, 0});
    EXPECT_TRUE(editor.canSave()) << "overnight";
    editor.setTimes({8, 0}, {8, 0});
    EXPECT_FALSE(editor.canSave());
    editor.setTimes({8, 0}, {9, 0});
    editor.save();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].weekdays, std::set<Weekday>{Weekday::sunday});

    // A schedule whose block is gone; a locked tier stays without a guard.
    Schedule orphan = schedule(Uuid::random(), {Weekday::friday}, {9, 0}, {10, 0});
    orphan.tier = Tier::locked;
    ScheduleEditor lost(editorServices, orphan, false, week());
    EXPECT_EQ(lost.header()->title(), QStringLiteral("Choose a block"));
    EXPECT_FALSE(lost.canSave());
    EXPECT_EQ(lost.tierChoice()->options().size(), 2u);
    lost.chooseBlock(blocks[0].id);
    EXPECT_TRUE(lost.canSave());
    EXPECT_EQ(lost.header()->title(), QStringLiteral("Empty"));
    lost.save();
    EXPECT_EQ(saved.back().tier, Tier::locked);
}

} // namespace
} // namespace halvenmoor
