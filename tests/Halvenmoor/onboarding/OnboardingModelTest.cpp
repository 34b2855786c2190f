// The end of the flow on real stores in a temporary folder: the plan's
// blocks, the plan lock, the reason and goals for the block page, the child
// path's settings lock and guards, and the try-it watcher.

#include "Halvenmoor/onboarding/OnboardingModel.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/PullTexts.h"
#include "HalvenmoorCore/web/Presets.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using P = OnboardingPull;

std::vector<std::string> domains(PresetID preset) {
    switch (preset) {
    case PresetID::social:
        return {"social.example", "chat.example"};
    case PresetID::video:
        return {"video.example"};
    case PresetID::news:
        return {"news.example"};
    case PresetID::games:
        return {"games.example"};
    default:
        return {std::string(rawValue(preset)) + ".example"};
    }
}

// Offers the SafeSearch starter once, as a first run does.
class FirstRunDefaults : public BlocksDefaults {
  public:
    bool addedSafeSearchBlock() const override { return added; }
    void setAddedSafeSearchBlock() override { added = true; }
    bool added = false;
};

class OnboardingModelTest : public ::testing::Test {
  protected:
    OnboardingModelTest() : defaults_(folder_.filePath(QStringLiteral("d.ini")), QSettings::IniFormat) {}

    // A first run's store: the three pre-made blocks and the SafeSearch one,
    // named by `naming` (English keys when empty).
    std::unique_ptr<BlocksStore> firstRunStore(BlockNaming naming = {}) {
        return std::make_unique<BlocksStore>(
            folder_.filePath(QStringLiteral("data")).toStdString(),
            BlocksStore::Services{.naming = std::move(naming), .domains = domains, .defaults = &firstRun_});
    }

    std::unique_ptr<OnboardingModel> model(std::set<P> pulls,
                                           OnboardingAudience audience = OnboardingAudience::me) {
        auto made = std::make_unique<OnboardingModel>(defaults_, true);
        made->editAnswers([&](OnboardingAnswers& a) {
            a.audience = audience;
            a.pulls = std::move(pulls);
        });
        return made;
    }

    static std::vector<std::string> names(const BlocksStore& store) {
        std::vector<std::string> out;
        for (const Block& block : store.blocks()) {
            out.push_back(block.name);
        }
        return out;
    }

    QTemporaryDir folder_;
    QSettings defaults_;
    FirstRunDefaults firstRun_;
};

TEST_F(OnboardingModelTest, ThePlanReplacesUntouchedStartersOnce) {
    auto store = firstRunStore();
    ASSERT_EQ(names(*store), (std::vector<std::string>{"Deep Work", "No Social", "Study", "SafeSearch"}));
    auto flow = model({P::social, P::video});
    flow->applyPlan(*store, domains);
    EXPECT_EQ(names(*store), (std::vector<std::string>{"SafeSearch", pullTitle(P::social).toStdString(),
                                                       pullTitle(P::video).toStdString()}))
        << "SafeSearch stays without the adult pull";
    for (const Block& block : store->blocks()) {
        EXPECT_EQ(block.isEnabled, !block.safeSearch) << block.name;
    }
    flow->applyPlan(*store, domains);
    EXPECT_EQ(store->blocks().size(), 3u) << "a second run adds nothing already there";

    auto adult = model({P::adult, P::social});
    adult->applyPlan(*store, domains);
    EXPECT_EQ(names(*store),
              (std::vector<std::string>{pullTitle(P::social).toStdString(), pullTitle(P::video).toStdString(),
                                        pullTitle(P::adult).toStdString()}));
}

TEST_F(OnboardingModelTest, StartersNamedInArabicGoToo) {
    auto store = firstRunStore([](std::string_view key) {
        return localizedFor(AppLanguage::Choice::arabic,
                            QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())))
            .toStdString();
    });
    Block edited = store->blocks()[1];
    edited.name = "Mine";
    ASSERT_TRUE(store->save(edited, false, true));
    model({P::games})->applyPlan(*store, domains);
    ASSERT_EQ(store->blocks().size(), 3u);
    EXPECT_EQ(store->blocks()[0].name, "Mine") << "a renamed starter is the user's";
    EXPECT_TRUE(store->blocks()[1].safeSearch);
    EXPECT_EQ(store->blocks()[2].name, pullTitle(P::games).toStdString());
}

TEST_F(OnboardingModelTest, WithoutListsGivenTheBuiltInOnesMakeTheBlocks) {
    const auto planned = model({P::social})->plannedBlocks({});
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].websites.size(), Presets::domains(PresetID::social).size());
    EXPECT_FALSE(planned[0].websites.empty());
}

TEST_F(OnboardingModelTest, NoActivePullChangesNothing) {
    auto store = firstRunStore();
    const auto before = store->blocks();
    auto flow = model({P::social});
    flow->flow().setSkipped({P::social});
    flow->applyPlan(*store, domains);
    EXPECT_EQ(store->blocks(), before);
}

TEST_F(OnboardingModelTest, ThePlanLockWaitsForATestThatPassed) {
    const Date now{800000000};
    struct Case {
        const char* what;
        OnboardingAudience audience;
        std::optional<std::int64_t> lockDays;
        bool sawBlock;
        std::set<P> pulls;
        bool connected;
        std::optional<double> lockedFor;
    };
    const std::vector<Case> cases{
        {"three days once seen", OnboardingAudience::me, 3, true, {P::social}, true, 259200},
        {"not now", OnboardingAudience::me, std::nullopt, true, {P::social}, true, std::nullopt},
        {"never seen", OnboardingAudience::me, 1, false, {P::social}, true, std::nullopt},
        {"nothing to open, a browser connected",
         OnboardingAudience::me,
         5,
         false,
         {P::gambling},
         true,
         432000},
        {"the child path", OnboardingAudience::child, 1, true, {P::social}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        QTemporaryDir data;
        BlocksStore store(data.path().toStdString(), BlocksStore::Services{.domains = domains});
        auto flow = model(c.pulls, c.audience);
        flow->editAnswers([&](OnboardingAnswers& a) { a.lockDays = c.lockDays; });
        flow->flow().setSawBlock(c.sawBlock);
        flow->applyPlan(store, domains);
        flow->lockPlannedBlocks(store, domains, c.connected, now);
        const Block& planned = store.blocks().back();
        if (c.lockedFor) {
            ASSERT_EQ(planned.lock.kind(), BlockLock::Kind::timer) << c.what;
            EXPECT_EQ(planned.lock, BlockLock::timer(now + *c.lockedFor)) << c.what;
        } else {
            EXPECT_EQ(planned.lock.kind(), BlockLock::Kind::none) << c.what;
        }
    }
}

TEST_F(OnboardingModelTest, ReasonAndGoalsAreKeptForTheBlockPageOnlyForOneself) {
    struct Case {
        OnboardingAudience audience;
        std::string reason;
        std::set<OnboardingGoal> goals;
        QVariant storedReason;
        QVariant storedGoals;
    };
    const std::vector<Case> cases{
        {OnboardingAudience::me,
         "\n  for my kids \n\n",
         {OnboardingGoal::health, OnboardingGoal::focus},
         QStringLiteral("for my kids"),
         QStringList{QStringLiteral("focus"), QStringLiteral("health")}},
        {OnboardingAudience::me, "   ", {}, QVariant(), QVariant()},
        {OnboardingAudience::child, "typed before", {OnboardingGoal::quran}, QVariant(), QVariant()},
    };
    for (const Case& c : cases) {
        defaults_.setValue(QLatin1String(OnboardingModel::reasonKey), QStringLiteral("old"));
        defaults_.setValue(QLatin1String(OnboardingModel::goalsKey), QStringList{QStringLiteral("sleep")});
        auto flow = model({}, c.audience);
        flow->editAnswers([&](OnboardingAnswers& a) {
            a.reason = c.reason;
            a.goals = c.goals;
        });
        flow->saveReasonAndGoals();
        EXPECT_EQ(defaults_.value(QLatin1String(OnboardingModel::reasonKey)), c.storedReason) << c.reason;
        EXPECT_EQ(defaults_.value(QLatin1String(OnboardingModel::goalsKey)).toStringList(),
                  c.storedGoals.toStringList())
            << c.reason;
        EXPECT_EQ(defaults_.contains(QLatin1String(OnboardingModel::goalsKey)), c.storedGoals.isValid());
    }
}

TEST_F(OnboardingModelTest, TheParentPasswordLocksTheSettingsAndEveryBlock) {
    auto store = firstRunStore();
    SettingsLockStore lock(folder_.filePath(QStringLiteral("data")).toStdString());
    OnboardingPlanServices services{store.get(), &lock, domains, [] { return Date{1000}; }};
    auto flow = model({P::adult, P::dating}, OnboardingAudience::child);
    while (flow->step() != OnboardingStep::childPassword) {
        flow->flow().next();
    }
    flow->flow().setPassword("short");
    flow->flow().setPasswordAgain("short");
    flow->lockWithPassword(services);
    EXPECT_EQ(lock.value().lock.kind(), BlockLock::Kind::none) << "too short: nothing happens";
    EXPECT_EQ(flow->step(), OnboardingStep::childPassword);

    flow->flow().setPassword("hunter22");
    flow->flow().setPasswordAgain("hunter22");
    flow->lockWithPassword(services);
    EXPECT_TRUE(lock.value().lock.accepts("hunter22"));
    EXPECT_TRUE(lock.value().coversBlocks);
    EXPECT_EQ(flow->flow().password(), "");
    EXPECT_EQ(flow->flow().passwordAgain(), "");
    EXPECT_EQ(flow->step(), OnboardingStep::demo);
    EXPECT_TRUE(defaults_.value(QLatin1String(OnboardingModel::guardSettingsKey)).toBool());
    EXPECT_TRUE(defaults_.value(QLatin1String(OnboardingModel::guardMonitorKey)).toBool());
    EXPECT_EQ(names(*store), (std::vector<std::string>{pullTitle(P::adult).toStdString(),
                                                       pullTitle(P::dating).toStdString()}))
        << "SafeSearch goes for the adult block; the starters go";
    // Nothing of the password is kept in the clear.
    const QString saved = defaults_.value(QLatin1String(SettingsOnboardingProgress::answersKey)).toString();
    EXPECT_FALSE(saved.contains(QStringLiteral("hunter22")));
    SettingsLockStore reread(folder_.filePath(QStringLiteral("data")).toStdString());
    EXPECT_TRUE(reread.value().lock.accepts("hunter22"));
}

TEST_F(OnboardingModelTest, AnExistingSettingsLockStaysAndLocksAgainAtOnce) {
    auto store = firstRunStore();
    SettingsLockStore lock(folder_.filePath(QStringLiteral("data")).toStdString());
    const BlockLock timer = BlockLock::timer(Date{5000});
    lock.setLock(timer);
    lock.setOpenUntil(Date{2000});
    OnboardingPlanServices services{store.get(), &lock, domains, [] { return Date{1000}; }};
    auto flow = model({P::games}, OnboardingAudience::child);
    flow->continueWithLock(services);
    EXPECT_EQ(lock.value().lock, timer);
    EXPECT_TRUE(lock.value().coversBlocks);
    EXPECT_EQ(lock.openUntil(), std::nullopt);
}

TEST_F(OnboardingModelTest, TheWatcherCountsBlockPagesServedWhileTesting) {
    struct Served : QObject {
        std::vector<std::function<void()>> listeners;
    } page;
    std::vector<std::pair<std::string, std::string>> opened;
    int watchers = 0;
    DemoSiteServices services;
    services.hasApp = [](const std::string& id) { return id == "org.chromium.Chromium"; };
    services.open = [&](const std::string& id, const std::string& address) {
        opened.emplace_back(id, address);
    };
    services.watchBlockPage = [&](QObject* receiver, std::function<void()> served) {
        ++watchers;
        return QObject::connect(&page, &QObject::objectNameChanged, receiver, [served] { served(); });
    };
    auto serve = [&page] { page.setObjectName(page.objectName() + QStringLiteral("x")); };

    auto flow = model({P::adult, P::video});
    flow->openDemoSite("org.mozilla.firefox", services);
    EXPECT_TRUE(opened.empty()) << "no such browser: nothing opens";
    EXPECT_FALSE(flow->flow().testing());
    serve();
    EXPECT_FALSE(flow->flow().sawBlock());

    flow->openDemoSite("org.chromium.Chromium", services);
    flow->openDemoSite("org.chromium.Chromium", services);
    EXPECT_EQ(watchers, 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].second, std::string(*demo(P::video)));
    EXPECT_EQ(flow->demoHost(), std::string(*demo(P::video)).substr(std::string("https://www.").size()));
    serve();
    EXPECT_TRUE(flow->flow().sawBlock());

    auto later = model({P::social});
    later->openDemoSite("org.chromium.Chromium", services);
    later->finish();
    serve();
    EXPECT_FALSE(later->flow().sawBlock()) << "finished: the watcher is gone";
}

TEST_F(OnboardingModelTest, CompletingForgetsTheProgress) {
    auto flow = model({P::news});
    flow->flow().next();
    ASSERT_TRUE(defaults_.contains(QLatin1String(SettingsOnboardingProgress::stepKey)));
    defaults_.setValue(QLatin1String(OnboardingModel::redoKey), true);
    flow->completeOnboarding();
    EXPECT_FALSE(defaults_.contains(QLatin1String(SettingsOnboardingProgress::answersKey)));
    EXPECT_FALSE(defaults_.contains(QLatin1String(SettingsOnboardingProgress::stepKey)));
    EXPECT_FALSE(defaults_.value(QLatin1String(OnboardingModel::redoKey)).toBool());
    EXPECT_TRUE(defaults_.value(QLatin1String(OnboardingModel::completeKey)).toBool());
}

} // namespace
} // namespace halvenmoor
