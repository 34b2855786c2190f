#include "Halvenmoor/sessions/HistoryView.h"

#include <filesystem>

#include <QApplication>

#include <gtest/gtest.h>

#include "Halvenmoor/sessions/ObservableHistoryStore.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/support/Berlin.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

bool shows(const QWidget& view, const QString& text) {
    for (const auto* label : view.findChildren<TextLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&view)) {
            return true;
        }
    }
    return false;
}

SessionRecord record(double startOffset, double length, bool early) {
    const Date start = testing::monday0900() + startOffset;
    return SessionRecord{Uuid::random(), "Focus", Tier::gentle, start, start + length, early, std::nullopt};
}

TEST(HistoryView, AFailedSaveShowsTheLineUntilASaveSucceeds) {
    testing::TempFolder folder;
    ObservableHistoryStore history(folder.path(), HistoryStore::Services{});
    testing::FakeClock clock;
    HistoryView view(history, clock, testing::berlin());
    const QString line = QStringLiteral("Some changes couldn't be saved.");
    EXPECT_FALSE(shows(view, line));
    EXPECT_TRUE(shows(view, QStringLiteral("No sessions yet.")));

    std::filesystem::create_directory(folder / "history.json");
    const std::vector<SessionRecord> records{record(-3600, 3000, false)};
    history.append(records);
    QApplication::processEvents();
    EXPECT_TRUE(shows(view, line));

    std::filesystem::remove(folder / "history.json");
    history.append(records);
    QApplication::processEvents();
    EXPECT_FALSE(shows(view, line));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "history.json"));
}

TEST(HistoryView, ShowsTheStreakTheWeekAndEarlyEnds) {
    testing::TempFolder folder;
    ObservableHistoryStore history(folder.path(), HistoryStore::Services{});
    testing::FakeClock clock;
    history.append(
        {record(-3 * 3600, 3000, false), record(-86400, 1800, true), record(-2 * 86400, 3600, false)});
    HistoryView view(history, clock, testing::berlin());
    EXPECT_EQ(view.streakText(), QStringLiteral("1 day"));
    // Monday: only today's session is in this week.
    EXPECT_EQ(view.weekText(), QStringLiteral("50 min"));
    EXPECT_TRUE(shows(view, QStringLiteral("ended early")));
}

} // namespace
} // namespace halvenmoor
