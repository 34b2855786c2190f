#include "Halvenmoor/notch/NotchModel.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/notch/NotchSettings.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using testing::FakeClock;

Block block(std::string name) {
    Block made;
    made.id = Uuid::random();
    made.name = std::move(name);
    made.isEnabled = true;
    return made;
}

BlockedEvent event(std::string identifier, Date at, BlockedEvent::Kind kind = BlockedEvent::Kind::host) {
    return BlockedEvent{kind, std::move(identifier), at, std::nullopt};
}

// A model over user defaults in a temporary file, a clock the test moves and
// services that record what they were asked.
struct Harness {
    Harness() : defaults(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat) {
        NotchModel::Services services;
        services.settings = &settings;
        services.clock = clock;
        services.calendar = [] { return Calendar("UTC", 1); };
        services.blocks = [this]() -> const std::vector<Block>& { return blocks; };
        services.block = [this](const Uuid& id) -> std::optional<Block> {
            for (const Block& each : blocks) {
                if (each.id == id) {
                    return each;
                }
            }
            return std::nullopt;
        };
        services.startSession = [this](const StartSessionRequest& request, QObject*,
                                       std::function<void(std::optional<QString>)> done) {
            requests.push_back(request);
            pendingStart = std::move(done);
        };
        services.requestEnd = [this](QObject*, std::function<void()> done) {
            calls.push_back("requestEnd");
            done();
        };
        services.refresh = [this] { calls.push_back("refresh"); };
        model = std::make_unique<NotchModel>(std::move(services));
        // The one-time tip has its own tests.
        defaults.setValue(QStringLiteral("notchTipShown"), true);
    }

    Session session(double minutes, Date startedAt, Tier tier = Tier::gentle) const {
        Session made;
        made.id = Uuid::random();
        made.blockID = focus.id;
        made.blockName = focus.name;
        made.tier = tier;
        made.startedAt = startedAt;
        made.endsAt = startedAt + minutes * 60;
        return made;
    }

    DaemonState state(const std::optional<Session>& running, std::vector<BlockedEvent> blocked = {},
                      std::vector<SessionRecord> records = {}) const {
        DaemonState made = DaemonState::empty();
        made.activeSession = running;
        made.recentBlocked = std::move(blocked);
        made.recentRecords = std::move(records);
        return made;
    }

    void ingest(const DaemonState& state) { model->ingest(state, history); }
    // Moves the continuous clock on and lets the model look at its times.
    void pass(double seconds) {
        clock->advance(seconds);
        model->checkDeadlines();
    }

    const NotchPulse::Milestone* milestone() const {
        return model->pulse() ? model->pulse()->get<NotchPulse::Milestone>() : nullptr;
    }

    QTemporaryDir folder;
    QSettings defaults;
    NotchSettings settings{defaults};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    Block focus = block("Focus");
    std::vector<Block> blocks{focus};
    std::vector<SessionRecord> history;
    std::vector<StartSessionRequest> requests;
    std::function<void(std::optional<QString>)> pendingStart;
    std::vector<std::string> calls;
    std::unique_ptr<NotchModel> model;
};

class NotchModelTest : public ::testing::Test, public Harness {};

TEST_F(NotchModelTest, TheFirstStatePrimesAndOnlyLaterBlocksPulse) {
    const Session running = session(60, clock->now() - 600);
    ingest(state(running, {event("a.example", clock->now() - 60)}));
    EXPECT_TRUE(model->primed());
    EXPECT_FALSE(model->pulse()) << "the first state never shows a pulse";

    ingest(state(running, {event("a.example", clock->now() - 60), event("b.example", clock->now())}));
    ASSERT_TRUE(model->pulse());
    EXPECT_EQ(model->pulse()->get<NotchPulse::Blocked>()->event.identifier, "b.example");

    // Earlier than the session, or pulsed already in it: nothing new.
    model->dismissPulse();
    ingest(
        state(running, {event("a.example", clock->now() - 60), event("b.example", clock->now()),
                        event("old.example", running.startedAt - 1), event("b.example", clock->now() + 1)}));
    EXPECT_FALSE(model->pulse());
}

TEST_F(NotchModelTest, SessionsStartAndEndWithTheirPulses) {
    ingest(state(std::nullopt));
    const Session running = session(90, clock->now(), Tier::firm);
    ingest(state(running));
    ASSERT_TRUE(model->pulse());
    EXPECT_EQ(model->pulse()->get<NotchPulse::Started>()->session, running);
    EXPECT_EQ(settings.value(NotchSettings::lastBlockIDKey).toString().toStdString(), focus.id.text());
    EXPECT_EQ(settings.value(NotchSettings::lastDurationKey).toDouble(), 5400);
    EXPECT_EQ(settings.value(NotchSettings::lastTierKey).toString(), QStringLiteral("firm"));

    // Kept to its end on two days in a row: the streak counts the history.
    SessionRecord record;
    record.id = running.id;
    record.blockName = running.blockName;
    record.tier = running.tier;
    record.startedAt = running.startedAt;
    record.endedAt = running.endsAt;
    SessionRecord yesterday = record;
    yesterday.id = Uuid::random();
    yesterday.startedAt = running.startedAt - 86400;
    yesterday.endedAt = running.endsAt - 86400;
    history = {yesterday, record};
    clock->advance(90 * 60);
    ingest(state(std::nullopt, {}, {record}));
    ASSERT_TRUE(model->pulse());
    const auto* ended = model->pulse()->get<NotchPulse::Ended>();
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->record, record);
    EXPECT_EQ(ended->streak, 2);

    // A session that ends without its record in the state still says so.
    const Session another = session(30, clock->now());
    ingest(state(another));
    ingest(state(std::nullopt));
    ASSERT_TRUE(model->pulse());
    EXPECT_FALSE(model->pulse()->get<NotchPulse::Ended>()->record);
}

TEST_F(NotchModelTest, WithPulsesOffOnlyStartsAndEndsShow) {
    settings.setValue(NotchSettings::pulsesKey, false);
    ingest(state(std::nullopt));
    const Session running = session(20, clock->now());
    ingest(state(running));
    model->dismissPulse();
    clock->advance(600); // halfway
    ingest(state(running, {event("a.example", clock->now())}));
    EXPECT_FALSE(model->pulse());

    // Turned on again: the event it never took in pulses now.
    settings.setValue(NotchSettings::pulsesKey, true);
    ingest(state(running, {event("a.example", clock->now())}));
    ASSERT_TRUE(model->pulse());
    EXPECT_EQ(model->pulse()->get<NotchPulse::Milestone>()->title,
              localized(QStringLiteral("Halfway there.")))
        << "the milestone replaces the blocked pulse of the same state";
}

TEST_F(NotchModelTest, MilestonesNeedLongEnoughSessions) {
    struct Case {
        double minutes;
        double remaining;
        const char* title; // none: no milestone
    };
    const Case cases[] = {
        {20, 600, "Halfway there."},     {20, 601, nullptr}, {19, 60, nullptr},
        {15, 300, "Five minutes left."}, {15, 290, nullptr}, {14, 300, nullptr},
        {30, 300, "Five minutes left."}, // halfway too, and five minutes replaces it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.minutes << " minutes, " << c.remaining << " s left");
        Harness fresh;
        fresh.ingest(fresh.state(std::nullopt));
        const Date start = fresh.clock->now();
        const Session running = fresh.session(c.minutes, start);
        fresh.ingest(fresh.state(running));
        fresh.model->dismissPulse();
        fresh.clock->set(running.endsAt - c.remaining);
        fresh.ingest(fresh.state(running));
        if (c.title == nullptr) {
            EXPECT_EQ(fresh.milestone(), nullptr);
        } else {
            ASSERT_NE(fresh.milestone(), nullptr);
            EXPECT_EQ(fresh.milestone()->title, localized(QString::fromUtf8(c.title)));
        }
    }
}

TEST_F(NotchModelTest, HalfwayShowsOnceAndWithTheSecondStateAfterALaunch) {
    const Session running = session(40, clock->now() - 25 * 60);
    ingest(state(running));
    EXPECT_FALSE(model->pulse());
    ingest(state(running));
    ASSERT_NE(milestone(), nullptr);
    EXPECT_EQ(milestone()->icon, QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(milestone()->detail, localized(QStringLiteral("%@ to go in %@."),
                                             {formatDuration(15 * 60), QStringLiteral("Focus")}));
    model->dismissPulse();
    ingest(state(running));
    EXPECT_FALSE(model->pulse()) << "once per session";
}

TEST_F(NotchModelTest, ANewerPulseReplacesTheOlderAndStaysItsFullTime) {
    QSignalSpy changes(model.get(), &NotchModel::pulseChanged);
    const NotchPulse first{NotchPulse::Failed{QStringLiteral("first")}};
    const NotchPulse second{NotchPulse::Blocked{event("a.example", clock->now())}};
    model->show(first);
    pass(3);
    model->show(second);
    pass(1.5); // past the first pulse's time
    EXPECT_EQ(model->pulse(), second);
    pass(1.2);
    EXPECT_FALSE(model->pulse()) << "2.6 s after it came";
    EXPECT_EQ(changes.count(), 3);

    // The same pulse again notifies nobody but stays anew.
    model->show(first);
    pass(3);
    model->show(first);
    pass(3);
    EXPECT_EQ(model->pulse(), first);
}

TEST_F(NotchModelTest, APulseRunsOutWhileTheMachineSleeps) {
    const Session running = session(60, clock->now());
    ingest(state(std::nullopt));
    ingest(state(running));
    ASSERT_TRUE(model->pulse());
    clock->sleepMachine(30);
    // The first state after waking, before any timer fired.
    ingest(state(running));
    EXPECT_FALSE(model->pulse());
}

TEST_F(NotchModelTest, TheTipComesOnceWhenNothingElseShows) {
    defaults.remove(QStringLiteral("notchTipShown"));
    ingest(state(std::nullopt));
    ingest(state(session(60, clock->now())));
    EXPECT_TRUE(model->tipPending());
    pass(4.0); // the start pulse has gone
    EXPECT_FALSE(model->pulse());
    pass(0.6);
    ASSERT_NE(milestone(), nullptr);
    EXPECT_EQ(milestone()->title, localized(QStringLiteral("This is your session.")));
    EXPECT_EQ(milestone()->icon, QStringLiteral("hand.point.up.left.fill"));

    // Never again, not even for a later user of the same defaults.
    Harness again;
    again.defaults.setValue(QStringLiteral("notchTipShown"), true);
    again.ingest(again.state(std::nullopt));
    again.ingest(again.state(again.session(60, again.clock->now())));
    EXPECT_FALSE(again.model->tipPending());
}

TEST_F(NotchModelTest, TheTipStaysAwayUnderThePointerOrAfterTheSessionEnded) {
    defaults.remove(QStringLiteral("notchTipShown"));
    ingest(state(std::nullopt));
    ingest(state(session(60, clock->now())));
    model->setHovering(true);
    pass(5);
    EXPECT_FALSE(model->pulse());
    EXPECT_FALSE(model->tipPending());

    Harness ended;
    ended.defaults.remove(QStringLiteral("notchTipShown"));
    ended.ingest(ended.state(std::nullopt));
    ended.ingest(ended.state(ended.session(60, ended.clock->now())));
    ended.ingest(ended.state(std::nullopt));
    ended.model->dismissPulse();
    ended.pass(5);
    EXPECT_FALSE(ended.model->pulse());
    EXPECT_TRUE(ended.settings.flag(NotchSettings::tipShownKey)) << "offered once, not again";
}

TEST_F(NotchModelTest, TheQuickStartFallsBackToTheFirstBlockTwentyFiveMinutesAndFirm) {
    const Block other = block("Other");
    blocks = {focus, other};
    struct Case {
        QVariant id;
        QVariant duration;
        QVariant tier;
        const Block* block;
        double seconds;
        Tier expected;
    };
    const Case cases[] = {
        {{}, {}, {}, &focus, 1500, Tier::firm},
        {QString::fromStdString(other.id.text()), 3000.0, QStringLiteral("gentle"), &other, 3000,
         Tier::gentle},
        {QString::fromStdString(Uuid::random().text()), 30.0, QStringLiteral("locked"), &focus, 1500,
         Tier::firm},
        {QStringLiteral("not an id"), QStringLiteral("nan"), QStringLiteral("firm"), &focus, 1500,
         Tier::firm},
    };
    for (const Case& c : cases) {
        for (const auto& [key, value] : {std::pair{NotchSettings::lastBlockIDKey, c.id},
                                         std::pair{NotchSettings::lastDurationKey, c.duration},
                                         std::pair{NotchSettings::lastTierKey, c.tier}}) {
            if (value.isValid()) {
                defaults.setValue(QLatin1String(key), value);
            } else {
                defaults.remove(QLatin1String(key));
            }
        }
        const auto quick = model->quickStart();
        ASSERT_TRUE(quick);
        EXPECT_EQ(quick->block, *c.block);
        EXPECT_EQ(quick->duration, c.seconds);
        EXPECT_EQ(quick->tier, c.expected);
    }
    blocks.clear();
    defaults.remove(QLatin1String(NotchSettings::lastBlockIDKey));
    EXPECT_FALSE(model->quickStart());
}

TEST_F(NotchModelTest, AQuickStartRunsOnceAndARefusalShowsItsSentence) {
    const auto quick = *model->quickStart();
    model->startQuickStart(quick);
    model->startQuickStart(quick);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(model->isStarting());
    EXPECT_TRUE(model->pulse()->is<NotchPulse::Starting>());
    pendingStart(std::nullopt);
    EXPECT_FALSE(model->isStarting());
    EXPECT_EQ(calls, std::vector<std::string>{"refresh"});

    model->startQuickStart(quick);
    pendingStart(QStringLiteral("A session is already running."));
    ASSERT_TRUE(model->pulse());
    EXPECT_EQ(model->pulse()->get<NotchPulse::Failed>()->text,
              QStringLiteral("A session is already running."));
    pass(3.9);
    EXPECT_TRUE(model->pulse());
    pass(0.1);
    EXPECT_FALSE(model->pulse());
}

TEST_F(NotchModelTest, EndingFromTheIslandAsksTheDaemonThenLooks) {
    model->endSession();
    EXPECT_EQ(calls, (std::vector<std::string>{"requestEnd", "refresh"}));
}

TEST(NotchSettings, KeysTheUserNeverSetReadTheirRegisteredDefaults) {
    QTemporaryDir folder;
    QSettings defaults(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    NotchSettings settings(defaults);
    EXPECT_TRUE(settings.enabled());
    EXPECT_TRUE(settings.pulses());
    EXPECT_TRUE(settings.idleQuickStart());
    EXPECT_FALSE(settings.onAnyDisplay());
    EXPECT_FALSE(settings.value(NotchSettings::lastTierKey).isValid());

    QSignalSpy changed(&settings, &NotchSettings::changed);
    settings.setValue(NotchSettings::enabledKey, false);
    settings.setValue(NotchSettings::enabledKey, false);
    EXPECT_FALSE(settings.enabled());
    EXPECT_EQ(changed.count(), 1);
    // What the user set survives a new reader of the same file.
    QSettings reread(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    defaults.sync();
    EXPECT_FALSE(NotchSettings(reread).enabled());
    settings.setValue(NotchSettings::enabledKey, true);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace halvenmoor
