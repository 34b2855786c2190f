#include "Halvenmoor/sessions/NowViewModel.h"

#include <functional>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Halvenmoor/sessions/SessionErrorMessage.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

// The daemon's side held back: each request waits until the test answers it.
struct HeldDaemon {
    std::vector<StartSessionRequest> starts;
    std::vector<std::function<void(std::exception_ptr)>> startReplies;
    std::vector<std::function<void(std::optional<EndChallenge>, std::exception_ptr)>> endReplies;
    std::vector<std::string> submitted;
    std::vector<std::function<void(bool)>> submitReplies;
    std::vector<std::function<void()>> refreshes;
    std::map<Uuid, Block> blocks;

    SessionServices services() {
        SessionServices s;
        s.block = [this](const Uuid& id) -> std::optional<Block> {
            const auto it = blocks.find(id);
            return it == blocks.end() ? std::nullopt : std::optional(it->second);
        };
        s.startSession = [this](const StartSessionRequest& request, QObject*,
                                std::function<void(std::exception_ptr)> done) {
            starts.push_back(request);
            startReplies.push_back(std::move(done));
        };
        s.requestEnd = [this](QObject*,
                              std::function<void(std::optional<EndChallenge>, std::exception_ptr)> done) {
            endReplies.push_back(std::move(done));
        };
        s.cancelPendingEnd = [](QObject*, std::function<void()> done) { done(); };
        s.submitEndChallenge = [this](const std::string& typed, QObject*, std::function<void(bool)> done) {
            submitted.push_back(typed);
            submitReplies.push_back(std::move(done));
        };
        s.refresh = [this](QObject*, std::function<void()> done) { refreshes.push_back(std::move(done)); };
        return s;
    }
};

Block blockWithApp(const std::string& name, bool empty = false) {
    Block block;
    block.id = Uuid::random();
    block.name = name;
    if (!empty) {
        block.apps.push_back(AppRule{"org.example.App", "App", std::nullopt});
    }
    return block;
}

TEST(NowViewModel, StartsFromTheChoiceOfTheMomentAndStaysBusyUntilTheStateIsShown) {
    HeldDaemon daemon;
    const Block block = blockWithApp("Focus");
    daemon.blocks[block.id] = block;
    NowViewModel model(daemon.services());
    EXPECT_EQ(model.tier(), Tier::firm);
    EXPECT_EQ(model.duration(), 3000);

    model.start();
    EXPECT_EQ(model.error(), QStringLiteral("Choose a block."));
    EXPECT_FALSE(model.isBusy());
    const Block empty = blockWithApp("Empty", true);
    daemon.blocks[empty.id] = empty;
    model.setSelectedBlockID(empty.id);
    model.start();
    EXPECT_EQ(model.error(), QStringLiteral("That block is empty. Add a website or app to it first."));
    EXPECT_TRUE(daemon.starts.empty());

    model.setSelectedBlockID(block.id);
    model.setTier(Tier::gentle);
    model.start();
    EXPECT_TRUE(model.isBusy());
    model.setTier(Tier::firm); // chosen while the daemon works: not part of this request
    ASSERT_EQ(daemon.starts.size(), 1U);
    EXPECT_EQ(daemon.starts[0].tier, Tier::gentle);
    daemon.startReplies[0](nullptr);
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(model.isBusy()) << "busy until the monitor has shown the session";
    ASSERT_EQ(daemon.refreshes.size(), 1U);
    daemon.refreshes[0]();
    EXPECT_FALSE(model.isBusy());
}

TEST(NowViewModel, RefusalsBecomeOneSentence) {
    struct Case {
        SessionError error;
        QString text;
    };
    const std::vector<Case> cases{
        {SessionError::invalidDuration(DurationValidationError::tooShort()),
         QStringLiteral("Sessions must be at least a minute.")},
        {SessionError::invalidDuration(DurationValidationError::exceedsMax(86400)),
         QStringLiteral("This tier allows at most 24 hours.")},
        {SessionError::invalidDuration(DurationValidationError::exceedsMax(604800)),
         QStringLiteral("This tier allows at most 168 hours.")},
        {SessionError::invalidDuration(DurationValidationError::guardRequired()),
         QStringLiteral("Could not start the session.")},
        {SessionError::alreadyActive(), QStringLiteral("A session is already running.")},
        {SessionError::noActiveSession(), QStringLiteral("No session is running.")},
        {SessionError::tierForbidsEarlyEnd(), QStringLiteral("This session cannot be ended early.")},
        {SessionError::filterUnavailable(),
         QStringLiteral("Browser blocking is not running. Restart Halven Moor.")},
        {SessionError::decodingFailed(), QStringLiteral("Something went wrong.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sessionErrorMessage(c.error), c.text);
    }
    HeldDaemon daemon;
    const Block block = blockWithApp("Focus");
    daemon.blocks[block.id] = block;
    NowViewModel model(daemon.services());
    model.setSelectedBlockID(block.id);
    model.start();
    daemon.startReplies[0](std::make_exception_ptr(SessionError::alreadyActive()));
    EXPECT_EQ(model.error(), QStringLiteral("A session is already running."));
    EXPECT_FALSE(model.isBusy());
    EXPECT_TRUE(daemon.refreshes.empty());
    model.start();
    daemon.startReplies[1](std::make_exception_ptr(std::runtime_error("disk")));
    EXPECT_EQ(model.error(), QStringLiteral("Could not start the session."));

    model.requestEnd();
    daemon.endReplies[0](std::nullopt, std::make_exception_ptr(SessionError::tierForbidsEarlyEnd()));
    EXPECT_EQ(model.error(), QStringLiteral("This session cannot be ended early."));
    EXPECT_EQ(model.challenge(), std::nullopt);
    // Shown until the next try, in the language chosen meanwhile.
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(model.error(), sessionErrorMessage(SessionError::tierForbidsEarlyEnd()));
    EXPECT_NE(model.error(), QStringLiteral("This session cannot be ended early."));
}

TEST(NowViewModel, AWrongAnswerKeepsTheChallengeAndARightOneClearsIt) {
    HeldDaemon daemon;
    NowViewModel model(daemon.services());
    model.requestEnd();
    const auto firm = EndChallenge::firm("abc", Date{1000});
    daemon.endReplies[0](firm, nullptr);
    EXPECT_EQ(model.challenge(), firm);
    model.setTyped(QStringLiteral("abd"));
    model.submitTyped();
    daemon.submitReplies[0](false);
    EXPECT_EQ(model.typed(), QString());
    EXPECT_EQ(model.challenge(), firm);
    model.setTyped(QStringLiteral("abc"));
    model.submitTyped();
    EXPECT_EQ(daemon.submitted.back(), "abc");
    daemon.submitReplies[1](true);
    EXPECT_EQ(model.challenge(), std::nullopt);
    EXPECT_EQ(model.typed(), QString());
}

TEST(NowViewModel, NotifiesOnlyOnChangeAndEmptiesTheRetypeForEveryLockedStart) {
    HeldDaemon daemon;
    NowViewModel model(daemon.services());
    QSignalSpy changes(&model, &NowViewModel::changed);
    model.setDuration(3000);
    model.setTier(Tier::firm);
    model.setTyped(QString());
    EXPECT_EQ(changes.count(), 0);
    model.setDuration(std::nan(""));
    model.setDuration(std::nan(""));
    EXPECT_EQ(changes.count(), 2) << "NaN always counts as a change";

    model.setTier(Tier::locked);
    model.setRetypedMinutes(QStringLiteral("12"));
    model.requestStart();
    EXPECT_TRUE(model.showLockedSheet());
    EXPECT_EQ(model.retypedMinutes(), QString());
    EXPECT_TRUE(daemon.starts.empty());
    model.setRetypedMinutes(QStringLiteral("12"));
    model.requestStart();
    EXPECT_EQ(model.retypedMinutes(), QString());
    // No guard registered: a Locked choice falls back to Firm.
    model.setGuardAvailable(false);
    EXPECT_EQ(model.tier(), Tier::firm);
}

TEST(NowViewModel, RetypedMinutesMatchOnlyAPlainWholeNumber) {
    HeldDaemon daemon;
    NowViewModel model(daemon.services());
    model.setDuration(485 * 60 + 30);
    struct Case {
        const char* typed;
        bool matches;
    };
    for (const Case c : {Case{"485", true}, Case{"+485", true}, Case{"0485", true}, Case{" 485", false},
                         Case{"485 ", false}, Case{"485.0", false}, Case{"-485", false}, Case{"", false},
                         Case{"+", false}, Case{"99999999999999999999", false}, Case{"٤٨٥", false}}) {
        model.setRetypedMinutes(QString::fromUtf8(c.typed));
        EXPECT_EQ(model.retypedMinutesMatch(), c.matches) << c.typed;
    }
}

TEST(FormatDuration, WholeMinutesAndHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case c : {Case{59, "0 min"}, Case{3000, "50 min"}, Case{3599, "59 min"}, Case{3600, "1 h"},
                         Case{3659, "1 h"}, Case{5400, "1 h 30 min"}, Case{86400, "24 h"}}) {
        EXPECT_EQ(formatDuration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

} // namespace
} // namespace halvenmoor
