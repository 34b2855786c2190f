#include "HalvenmoorCore/web/BrowserGrace.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Set = std::set<std::string>;

TEST(BrowserGrace, SwitchingOffForgetsEverything) {
    BrowserGrace grace;
    grace.update({"a", "b"}, {}, true, 0);
    EXPECT_EQ(grace.update({"a", "b"}, {}, false, 100), Set{});
    EXPECT_EQ(grace, BrowserGrace{});
}

TEST(BrowserGrace, AnUnreadableBrowserFallsDueAfterAMinute) {
    BrowserGrace grace;
    EXPECT_EQ(grace.update({"a"}, {}, true, 0), Set{});
    EXPECT_EQ(grace.secondsLeft("a", 0.5), 60);
    EXPECT_EQ(grace.secondsLeft("a", 59.2), 1);
    EXPECT_EQ(grace.update({"a"}, {}, true, 59.9), Set{});
    EXPECT_EQ(grace.update({"a"}, {}, true, 60), Set{"a"});
    EXPECT_EQ(grace.secondsLeft("a", 75), 0);
    EXPECT_EQ(grace.secondsLeft("b", 10), std::nullopt);
}

TEST(BrowserGrace, ReopeningGivesAtLeastTheShortGrace) {
    struct Case {
        double reopenedAt;
        double deadline;
    };
    for (const Case& c : {Case{55, 70}, Case{40, 60}, Case{200, 215}}) {
        BrowserGrace grace;
        grace.update({"a"}, {}, true, 0);
        grace.update({}, {}, true, 10);
        // Closed: it keeps its deadline, but has no countdown.
        EXPECT_EQ(grace.deadlines.at("a"), 60);
        EXPECT_EQ(grace.secondsLeft("a", 11), std::nullopt);
        grace.update({"a"}, {}, true, c.reopenedAt);
        EXPECT_EQ(grace.deadlines.at("a"), c.deadline) << c.reopenedAt;
        // Staying open changes nothing.
        grace.update({"a"}, {}, true, c.reopenedAt + 1);
        EXPECT_EQ(grace.deadlines.at("a"), c.deadline) << c.reopenedAt;
    }
}

TEST(BrowserGrace, AReadableBrowserIsNeverDue) {
    BrowserGrace grace;
    for (double now = 0; now <= 600; now += 0.7) {
        EXPECT_EQ(grace.update({"a"}, {"a"}, true, now), Set{});
    }
    // It stopped being readable: due a minute after the last readable pass.
    double last = grace.deadlines.at("a") - BrowserGrace::first;
    EXPECT_EQ(grace.update({"a"}, {}, true, last + 59), Set{});
    EXPECT_EQ(grace.update({"a"}, {}, true, last + 60), Set{"a"});
}

TEST(BrowserGrace, PausingMovesTheDeadline) {
    BrowserGrace grace;
    grace.pause("a", 30);
    EXPECT_TRUE(grace.deadlines.empty());

    grace.update({"a"}, {}, true, 0);
    // Paused by each pass's length, the deadline never comes nearer.
    for (double now = 0.7; now < 300; now += 0.7) {
        grace.pause("a", 0.7);
        EXPECT_EQ(grace.update({"a"}, {}, true, now), Set{});
    }
    EXPECT_EQ(grace.secondsLeft("a", 299.6), 60);
}

} // namespace
} // namespace halvenmoor
