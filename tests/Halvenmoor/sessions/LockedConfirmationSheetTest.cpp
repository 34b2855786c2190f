#include "Halvenmoor/sessions/LockedConfirmationSheet.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include "Halvenmoor/sessions/IdleSessionCard.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/ui/PrimaryButton.h"

namespace halvenmoor {
namespace {

struct LockedScene {
    Block block;
    DaemonState state;
    std::vector<StartSessionRequest> starts;

    LockedScene() {
        block.id = Uuid::random();
        block.name = "Focus";
        block.apps.push_back(AppRule{"org.example.App", "App", std::nullopt});
        // No guard registers on Linux: only a test state offers the Locked tier.
        state.guardAvailable = true;
    }

    SessionViewServices services() {
        SessionViewServices s;
        s.session.block = [this](const Uuid& id) {
            return id == block.id ? std::optional(block) : std::nullopt;
        };
        s.session.startSession = [this](const StartSessionRequest& request, QObject*,
                                        std::function<void(std::exception_ptr)>) {
            starts.push_back(request);
        };
        s.state = [this]() -> const DaemonState& { return state; };
        s.now = [] { return Date{}; };
        s.blocks = [blocks = std::vector<Block>{block}]() -> const std::vector<Block>& { return blocks; };
        s.browserConnected = [] { return true; };
        s.browserWarning = [] { return std::optional<QString>(); };
        return s;
    }
};

TEST(LockedConfirmationSheet, AsksForTheMinutesOnlyOverEightHours) {
    LockedScene scene;
    NowViewModel model(scene.services().session);
    model.setDuration(28800);
    EXPECT_FALSE(LockedConfirmationSheet(model, true, {}).asksForMinutes());
    EXPECT_TRUE(LockedConfirmationSheet(model, true, {}).startButton()->isEnabled());

    model.setDuration(485 * 60);
    LockedConfirmationSheet sheet(model, true, {});
    ASSERT_TRUE(sheet.asksForMinutes());
    EXPECT_FALSE(sheet.showsFirstTimeNote());
    for (const char* wrong : {"", "480", "485 "}) {
        sheet.minutesField()->setText(QString::fromLatin1(wrong));
        EXPECT_FALSE(sheet.startButton()->isEnabled()) << wrong;
    }
    for (const char* right : {"485", "+485", "0485"}) {
        sheet.minutesField()->setText(QString::fromLatin1(right));
        EXPECT_TRUE(sheet.startButton()->isEnabled()) << right;
    }
}

TEST(LockedConfirmationSheet, TheStartCardOpensItAndStartRecordsTheFirstConfirmation) {
    LockedScene scene;
    bool explained = false;
    SessionViewServices services = scene.services();
    services.lockedExplained = [&] { return explained; };
    services.setLockedExplained = [&] { explained = true; };
    NowViewModel model(services.session);
    IdleSessionCard card(services, model);
    QObject::connect(&model, &NowViewModel::changed, &card, &IdleSessionCard::refresh);
    model.setTier(Tier::locked);
    EXPECT_EQ(model.tier(), Tier::locked) << "offered while the state says a guard is there";
    model.requestStart();
    LockedConfirmationSheet* sheet = card.lockedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->showsFirstTimeNote());
    EXPECT_TRUE(scene.starts.empty());
    sheet->startButton()->click();
    EXPECT_TRUE(explained);
    EXPECT_FALSE(model.showLockedSheet());
    ASSERT_EQ(scene.starts.size(), 1U);
    EXPECT_EQ(scene.starts[0].tier, Tier::locked);

    // The guard goes: a Locked choice falls back to Firm.
    scene.state.guardAvailable = false;
    card.refresh();
    EXPECT_EQ(model.tier(), Tier::firm);
}

} // namespace
} // namespace halvenmoor
