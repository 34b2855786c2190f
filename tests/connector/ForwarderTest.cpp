/*
 * Drives a forwarder through scripted attempts, with no process, socket or real waiting. A call to
 * forward() leads the forwarder to the fixture's send function and, when the app isn't running, to
 * its launcher; both count their calls, while the fake clock records the sleeps between tries. A
 * launch is remembered from one call to the next, so several tests call forward() twice on the
 * same forwarder. The sentences for failures are then checked on their own.
 */
#include "connector/Forwarder.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using Failure = ControlChannel::Failure;
using Reply = ControlChannel::Reply;
using namespace std::chrono_literals;

const std::string notRunningText(failureText(Failure::notRunning));

// A forwarder over a scripted app, a counting launcher and a clock that moves
// only when the forwarder sleeps.
class ForwarderTest : public ::testing::Test {
  protected:
    // What the app does on the nth attempt (1-based): a reply or a failure.
    std::function<Reply(int)> app = [](int) -> Reply { throw ControlChannelError(Failure::notRunning); };
    bool launchWorks = true;
    int sends = 0;
    int launches = 0;
    // Shared with the forwarder, so the test can read the sleeps and the time that passed.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();

    // Declared last because it takes the clock when it is built. The functions look up app through
    // this on each call, so a test may replace the script between calls. The count goes up first,
    // so the script sees 1 on the first attempt.
    Forwarder forwarder{[this](const ControlChannel::Request&) { return app(++sends); },
                        [this] {
                            // Counted before the result is known, so failed launches count too.
                            ++launches;
                            return launchWorks;
                        },
                        clock};

    Reply forward() {
        return forwarder.forward(ControlChannel::Request{"get_status", JSONValue(JSONObject{})});
    }
};

TEST_F(ForwarderTest, ARunningAppsReplyComesBackUnchanged) {
    app = [](int) { return Reply{false, "That block is empty. Add a website or app to it first."}; };
    // A reply that isn't ok is still an answer: it causes no retry and no launch.
    EXPECT_EQ(forward(), (Reply{false, "That block is empty. Add a website or app to it first."}));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(launches, 0);
}

TEST_F(ForwarderTest, StartsTheAppOnceAndRetriesEveryTenthOfASecondUntilItAnswers) {
    app = [](int attempt) -> Reply {
        if (attempt <= 5) {
            throw ControlChannelError(Failure::notRunning);
        }
        return Reply{true, "started"};
    };
    EXPECT_EQ(forward(), (Reply{true, "started"}));
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(sends, 6);
    // Attempt 1 fails and leads to the launch; attempts 2 to 6 each follow a sleep of 100 ms, and
    // the sixth succeeds.
    EXPECT_EQ(clock->sleeps(), std::vector<std::chrono::milliseconds>(5, 100ms));
    // Later calls never start it again.
    EXPECT_EQ(forward(), (Reply{true, "started"}));
    EXPECT_EQ(launches, 1);
}

TEST_F(ForwarderTest, GivesUpEightSecondsAfterStartingAndNeverStartsTwice) {
    EXPECT_EQ(forward(), (Reply{false, notRunningText}));
    EXPECT_EQ(launches, 1);
    // One attempt before the launch, then 8 s / 100 ms = 80 retries.
    EXPECT_EQ(sends, 1 + 80);
    EXPECT_EQ(clock->monotonicNow() - Clock::Monotonic{}, 8s);

    EXPECT_EQ(forward(), (Reply{false, notRunningText}));
    EXPECT_EQ(launches, 1);
    // With the launch used up, a later call makes a single attempt and doesn't wait, so the clock
    // stays at 8 s.
    EXPECT_EQ(sends, 1 + 80 + 1);
    EXPECT_EQ(clock->monotonicNow() - Clock::Monotonic{}, 8s);
}

TEST_F(ForwarderTest, AnAppThatCantBeStartedFailsAtOnce) {
    launchWorks = false;
    EXPECT_EQ(forward(), (Reply{false, notRunningText}));
    EXPECT_EQ(sends, 1);
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_EQ(forward(), (Reply{false, notRunningText}));
    // The failed launch counts as the one allowed, so the second call doesn't try again.
    EXPECT_EQ(launches, 1);
}

TEST_F(ForwarderTest, OtherFailuresEndTheRetriesWithTheirOwnSentence) {
    app = [](int attempt) -> Reply {
        throw ControlChannelError(attempt < 3 ? Failure::notRunning : Failure::wrongOwner);
    };
    EXPECT_EQ(forward(), (Reply{false, std::string(failureText(Failure::wrongOwner))}));
    // Attempts 1 and 2 find nothing running, with the launch between them; attempt 3 meets the
    // wrong owner and ends the wait early.
    EXPECT_EQ(sends, 3);

    // An exception of another type is also turned into a reply, with the sentence for a broken
    // connection, and doesn't escape to the caller.
    app = [](int) -> Reply { throw JSONWriteError(); };
    EXPECT_EQ(forward(), (Reply{false, std::string(failureText(Failure::broken))}));
    EXPECT_EQ(launches, 1);
}

TEST(FailureTextTest, EachFailureHasItsSentence) {
    // Exception pointers let unrelated types share one table, even a thrown int. The sentences are
    // written out in full, because the tests above compare with failureText itself and wouldn't
    // notice a change in wording.
    const std::pair<std::exception_ptr, std::string> cases[] = {
        {std::make_exception_ptr(ControlChannelError(Failure::notRunning)),
         "Halven Moor isn't running and didn't start. Open the Halven Moor app, then try again."},
        {std::make_exception_ptr(ControlChannelError(Failure::pathTooLong)),
         "The path to Halven Moor's connection is too long."},
        {std::make_exception_ptr(ControlChannelError(Failure::wrongOwner)),
         "Something other than your Halven Moor answered, so nothing was sent."},
        {std::make_exception_ptr(ControlChannelError(Failure::broken)),
         "Halven Moor didn't answer. Make sure it is open and up to date, then check get_status before "
         "trying again."},
        {std::make_exception_ptr(JSONWriteError()), "Halven Moor didn't answer. Make sure it is open and up "
                                                    "to date, then check get_status before trying again."},
        {std::make_exception_ptr(42), "Halven Moor didn't answer. Make sure it is open and up to date, then "
                                      "check get_status before trying again."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(failureText(error), text);
    }
}

} // namespace
} // namespace halvenmoor
