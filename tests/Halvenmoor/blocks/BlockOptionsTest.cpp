#include "Halvenmoor/blocks/BlockOptions.h"

#include <QSlider>

#include <gtest/gtest.h>

#include "Halvenmoor/ui/ToggleRow.h"

namespace halvenmoor {
namespace {

TEST(BlockOptions, TimedOpensStartFromThreeOfFiveEveryTime) {
    Block block;
    BlockOptions::setTimedOpens(block, true);
    EXPECT_EQ(block.openLimit, OpenLimit::standard());
    BlockOptions::stepOpens(block, 7);
    BlockOptions::setTimedOpens(block, false);
    EXPECT_EQ(block.openLimit, std::nullopt);
    BlockOptions::setTimedOpens(block, true);
    EXPECT_EQ(block.openLimit, (OpenLimit{3, 5}));
}

TEST(BlockOptions, AStepStoresBothNumbersAsShown) {
    struct Case {
        OpenLimit stored;
        bool stepsOpens;
        std::int64_t to;
        OpenLimit shownBefore;
        OpenLimit after;
    };
    const Case cases[] = {
        {{0, 5}, false, 6, {1, 5}, {1, 6}},    // 0 opens shows 1; a minutes step stores it
        {{3, 90}, true, 4, {3, 60}, {4, 60}},  // 90 minutes shows 60
        {{20, 5}, true, 21, {20, 5}, {20, 5}}, // the stepper stays in its range
        {{1, 1}, false, 0, {1, 1}, {1, 1}},    {{-4, 200}, true, 2, {1, 60}, {2, 60}},
    };
    for (const auto& c : cases) {
        Block block;
        block.openLimit = c.stored;
        EXPECT_EQ(BlockOptions::shownLimit(block), c.shownBefore);
        c.stepsOpens ? BlockOptions::stepOpens(block, c.to) : BlockOptions::stepMinutes(block, c.to);
        EXPECT_EQ(block.openLimit, c.after);
    }
}

TEST(BlockOptions, AnotherStyleStartsFromItsDefaultLength) {
    Block block;
    block.challenge = {ChallengeStyle::words, 40};
    BlockOptions::chooseStyle(block, ChallengeStyle::words);
    EXPECT_EQ(block.challenge, (ChallengeSpec{ChallengeStyle::words, 40}));
    BlockOptions::chooseStyle(block, ChallengeStyle::characters);
    EXPECT_EQ(block.challenge, (ChallengeSpec{ChallengeStyle::characters, 128}));
    BlockOptions::chooseStyle(block, ChallengeStyle::words);
    EXPECT_EQ(block.challenge, (ChallengeSpec{ChallengeStyle::words, 12}));
}

TEST(BlockOptions, ALengthOutOfRangeShowsClampedAndStaysUntilMoved) {
    Block block;
    block.challenge = {ChallengeStyle::characters, 1000};
    BlockOptions options(block);
    EXPECT_EQ(BlockOptions::shownLength(block), 512);
    EXPECT_EQ(options.lengthSlider()->value(), 512);
    EXPECT_EQ(options.lengthSlider()->maximum(), 512);
    EXPECT_EQ(block.challenge.count, 1000);
    options.lengthSlider()->setValue(300);
    EXPECT_EQ(block.challenge, (ChallengeSpec{ChallengeStyle::characters, 300}));
    BlockOptions::slideLength(block, 47.9);
    EXPECT_EQ(block.challenge.count, 47);
}

TEST(BlockOptions, TheSwitchesWriteIntoTheBlock) {
    Block block;
    BlockOptions options(block);
    int changes = 0;
    QObject::connect(&options, &BlockOptions::blockChanged, [&] { ++changes; });
    options.safeSearchRow()->request(true);
    EXPECT_TRUE(block.safeSearch);
    options.timedOpensRow()->request(true);
    EXPECT_EQ(block.openLimit, OpenLimit::standard());
    options.timedOpensRow()->request(false);
    EXPECT_EQ(block.openLimit, std::nullopt);
    EXPECT_EQ(changes, 3);
}

} // namespace
} // namespace halvenmoor
