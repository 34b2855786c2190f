#include "Halvenmoor/opens/OpenControl.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Halvenmoor/opens/OpensList.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

TEST(OpenControlTest, EachStateHasItsFaceAndActions) {
    Block block;
    block.id = Uuid::random();
    block.name = "Social";
    std::optional<OpenState> state = OpenState{OpenState::Available{3, 3, 5}};
    const Date now = Date::fromUnix(1797327005);
    std::vector<Uuid> opened;
    std::vector<Uuid> closed;
    testing::FakeLockQuestions locks;
    locks.time = now;
    OpenControlServices services;
    services.state = [&](const Block&, Date) { return state; };
    services.locks = &locks;
    services.open = [&](const Uuid& id) {
        opened.push_back(id);
        state = OpenState{OpenState::Open{now + 299, 300}};
        return true;
    };
    services.close = [&](const Uuid& id) { closed.push_back(id); };
    OpenControl control(services, block);
    EXPECT_EQ(control.openButton()->text(), QStringLiteral("Open for 5 min"));
    EXPECT_EQ(control.openButton()->toolTip(), QStringLiteral("3 of 3 left today"));
    control.openButton()->click();
    EXPECT_EQ(opened, std::vector<Uuid>{block.id});
    EXPECT_EQ(control.text()->text(), QStringLiteral("04:59"));
    EXPECT_EQ(control.text()->accessibleName(), QStringLiteral("Social is open"));
    control.closeButton()->click();
    EXPECT_EQ(closed, std::vector<Uuid>{block.id});

    state = OpenState{OpenState::Spent{}};
    control.refresh();
    EXPECT_EQ(control.text()->text(), QStringLiteral("No opens left today"));
    state = OpenState{OpenState::Paused{}};
    control.refresh();
    EXPECT_EQ(control.text()->text(), QStringLiteral("Opens pause during a session"));
    state.reset();
    control.refresh();
    EXPECT_TRUE(control.isHidden());
}

TEST(OpensListTest, ListsTheBlocksWithOpensAndFollowsTheirNames) {
    Block limited;
    limited.id = Uuid::random();
    limited.name = "Social";
    limited.openLimit = OpenLimit{2, 5};
    Block plain;
    plain.id = Uuid::random();
    plain.name = "Work";
    std::vector<Block> blocks{limited, plain};
    OpenControlServices services;
    services.state = [](const Block& block, Date) -> std::optional<OpenState> {
        return block.openLimit ? std::optional<OpenState>(OpenState{OpenState::Available{2, 2, 5}})
                               : std::nullopt;
    };
    OpensList list(services, [&]() -> const std::vector<Block>& { return blocks; });
    ASSERT_EQ(list.controls().size(), 1u);
    EXPECT_FALSE(list.isHidden());
    blocks[0].name = "Feeds";
    list.refresh();
    ASSERT_EQ(list.controls().size(), 1u);
    const auto names = list.findChildren<TextLabel*>();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const TextLabel* label) { return label->text() == QStringLiteral("Feeds"); }));
    blocks[0].openLimit.reset();
    list.refresh();
    EXPECT_TRUE(list.controls().empty());
    EXPECT_TRUE(list.isHidden());
}

} // namespace
} // namespace halvenmoor
