// Pictures of the schedules screen and its editor, in every look.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/schedules/ObservableSchedulesStore.h"
#include "Halvenmoor/schedules/ScheduleEditor.h"
#include "Halvenmoor/schedules/SchedulesView.h"
#include "Halvenmoor/schedules/WeekdayNames.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;
using testing::sampleBlock;

class SchedulesScreensTest : public testing::ScreenTest {};

// The schedules screen with an overnight, a short and a switched-off
// schedule, and the editor of a new one.
TEST_F(SchedulesScreensTest, SchedulesScreenAndEditor) {
    QTemporaryDir folder;
    ObservableSchedulesStore store(folder.path().toStdString());
    const std::vector<Block> blocks{sampleBlock(testing::longNames::block, false),
                                    sampleBlock(testing::longNames::arabicBlock, false)};
    store.upsert(Schedule{Uuid::random(),
                          blocks[0].id,
                          Tier::firm,
                          {Weekday::monday, Weekday::wednesday, Weekday::friday},
                          {9, 0},
                          {12, 30},
                          true});
    store.upsert(
        Schedule{Uuid::random(), blocks[1].id, Tier::gentle, {Weekday::friday}, {22, 0}, {6, 0}, true});
    store.upsert(
        Schedule{Uuid::random(), blocks[1].id, Tier::locked, {Weekday::tuesday}, {14, 0}, {14, 10}, false});
    SchedulesServices services;
    services.store = &store;
    services.blocks = [blocks]() -> const std::vector<Block>& { return blocks; };
    services.guardAvailable = [] { return true; };
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        SchedulesView view(services);
        view.resize(980, 700);
        view.show();
        save(view, QStringLiteral("schedules-%1").arg(look.name()));
        testing::expectLanguageFollows(view, QStringLiteral("schedules-%1").arg(look.name()),
                                       testing::longNames::userTexts());

        ScheduleEditorServices editorServices;
        editorServices.blocks = services.blocks;
        editorServices.guardAvailable = services.guardAvailable;
        ScheduleEditor editor(
            editorServices,
            Schedule{Uuid::random(), blocks[0].id, Tier::firm, {Weekday::monday}, {9, 0}, {10, 0}, true},
            true, std::vector<Weekday>(mondayFirst.begin(), mondayFirst.end()));
        editor.setLayoutDirection(QApplication::layoutDirection());
        editor.show();
        save(editor, QStringLiteral("schedule-editor-%1").arg(look.name()));
    }
}

} // namespace
} // namespace halvenmoor
