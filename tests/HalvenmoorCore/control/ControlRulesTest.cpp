#include "HalvenmoorCore/control/ControlRules.h"

#include <functional>

#include "ControlTestSupport.h"

namespace halvenmoor {
namespace {

using testing::at;
using testing::berlin;

const Date rulesNow = at("2026-06-01T12:00:00+02:00");
const Uuid rulesHomeID = *Uuid::parse("11111111-1111-1111-1111-111111111111");

// The daemon never closes loginwindow; everything else may be closed.
const ControlRules rules([](std::string_view bundleID) { return bundleID != "com.apple.loginwindow"; });

Block workBlock() {
    Block block;
    block.id = *Uuid::parse("AAAAAAAA-0000-4000-8000-000000000001");
    block.name = "Work";
    block.icon = "block-default";
    block.websites = {{"news.example", false}, {"news.example/sport", true}};
    block.apps = {{"com.tinyspeck.slackmacgap", "Slack", std::string("/Applications/Slack.app")}};
    block.presets = {PresetID::social};
    block.isEnabled = true;
    return block;
}

std::string verdict(const std::optional<ControlRefusal>& refusal) {
    return refusal ? refusal->message() : "allowed";
}

struct ChangeCase {
    std::string what;
    std::function<void(Block&)> before; // the stored block
    std::function<void(Block&)> after;  // the block as it would be saved
    bool oldIsLocked;
    std::string expected;
};

void nothing(Block&) {}

TEST(ControlRulesTest, AChangedBlockMayOnlyGrowAndTighten) {
    const std::string allowed = "allowed";
    const auto timerAt = [](Date until) { return [until](Block& b) { b.lock = BlockLock::timer(until); }; };
    const auto range = [](Block& b) { b.lock = BlockLock::timeRange({9, 0}, {17, 0}, {Weekday::monday}); };
    const auto place = [](Block& b) { b.lock = BlockLock::location(PlaceMode::only, {rulesHomeID}); };
    const ChangeCase cases[] = {
        {"nothing changed", nothing, nothing, true, allowed},
        // Identity
        {"rename", nothing, [](Block& b) { b.name = "Play"; }, false,
         ControlRefusal::changeBlock().message()},
        {"icon", nothing, [](Block& b) { b.icon = "star"; }, false, ControlRefusal::changeBlock().message()},
        {"challenge", nothing, [](Block& b) { b.challenge.count = 16; }, false,
         ControlRefusal::changeBlock().message()},
        {"identifier", nothing, [](Block& b) { b.id = rulesHomeID; }, false,
         ControlRefusal::changeBlock().message()},
        {"open limit set", nothing,
         [](Block& b) {
             b.openLimit = OpenLimit{3, 5};
         },
         false, ControlRefusal::openLimit().message()},
        {"open limit changed",
         [](Block& b) {
             b.openLimit = OpenLimit{3, 5};
         },
         [](Block& b) {
             b.openLimit = OpenLimit{3, 6};
         },
         false, ControlRefusal::openLimit().message()},
        {"freeze", nothing, [](Block& b) { b.freezesMac = true; }, false, ControlRefusal::freeze().message()},
        // Switches
        {"switch off", nothing, [](Block& b) { b.isEnabled = false; }, false,
         ControlRefusal::turnOff().message()},
        {"switch on", [](Block& b) { b.isEnabled = false; }, nothing, false, allowed},
        {"SafeSearch off", [](Block& b) { b.safeSearch = true; }, [](Block& b) { b.safeSearch = false; },
         false, ControlRefusal::changeBlock().message()},
        {"SafeSearch on", nothing, [](Block& b) { b.safeSearch = true; }, true, allowed},
        // Categories and websites
        {"category removed", nothing, [](Block& b) { b.presets.clear(); }, false,
         ControlRefusal::removeSite().message()},
        {"category added", nothing, [](Block& b) { b.presets.insert(PresetID::adult); }, true, allowed},
        {"site removed", nothing, [](Block& b) { b.websites.erase(b.websites.begin()); }, false,
         ControlRefusal::removeSite().message()},
        {"site rewritten to the same site", nothing, [](Block& b) { b.websites[0].pattern = "NEWS.example"; },
         false, ControlRefusal::removeSite().message()},
        {"stored exception removed", nothing, [](Block& b) { b.websites.pop_back(); }, false,
         ControlRefusal::removeSite().message()},
        {"site turned into an exception", nothing, [](Block& b) { b.websites[0].isException = true; }, false,
         ControlRefusal::removeSite().message()},
        {"site added", nothing,
         [](Block& b) {
             b.websites.push_back({"video.example", false});
         },
         true, allowed},
        {"exception added", nothing,
         [](Block& b) {
             b.websites.push_back({"video.example", true});
         },
         false, ControlRefusal::exception().message()},
        {"everything added", nothing,
         [](Block& b) {
             b.websites.push_back({"*", false});
         },
         false, ControlRefusal::everything().message()},
        {"not a site added", nothing,
         [](Block& b) {
             b.websites.push_back({"x", false});
         },
         false, ControlRefusal::notSite("x").message()},
        // Apps
        {"app removed", nothing, [](Block& b) { b.apps.clear(); }, false,
         ControlRefusal::removeApp().message()},
        {"app renamed", nothing, [](Block& b) { b.apps[0].displayName = "Slack 2"; }, false,
         ControlRefusal::removeApp().message()},
        {"app path dropped", nothing, [](Block& b) { b.apps[0].path.reset(); }, false,
         ControlRefusal::removeApp().message()},
        {"app added", nothing,
         [](Block& b) {
             b.apps.push_back({"com.example.game", "Game", std::nullopt});
         },
         true, allowed},
        {"settings added", nothing,
         [](Block& b) {
             b.apps.push_back({"COM.apple.SystemPreferences", "System Settings", std::nullopt});
         },
         false, ControlRefusal::protectedApp("System Settings").message()},
        {"app the daemon never closes added", nothing,
         [](Block& b) {
             b.apps.push_back({"com.apple.loginwindow", "loginwindow", std::nullopt});
         },
         false, ControlRefusal::protectedApp("loginwindow").message()},
        {"stored protected app may stay",
         [](Block& b) {
             b.apps.push_back({"com.apple.loginwindow", "loginwindow", std::nullopt});
         },
         nothing, true, allowed},
        // Empty
        {"on and only exceptions",
         [](Block& b) {
             b.websites = {{"a.example", true}};
             b.apps.clear();
             b.presets.clear();
         },
         nothing, false, ControlRefusal::empty().message()},
        {"off and empty",
         [](Block& b) {
             b.websites.clear();
             b.apps.clear();
             b.presets.clear();
             b.isEnabled = false;
         },
         nothing, false, allowed},
        // Locks
        {"lock removed", timerAt(rulesNow + 600), [](Block& b) { b.lock = BlockLock::none(); }, true,
         ControlRefusal::removeLock().message()},
        {"expired timer removed", timerAt(rulesNow - 600), [](Block& b) { b.lock = BlockLock::none(); },
         false, ControlRefusal::removeLock().message()},
        {"timer moved later while locked", timerAt(rulesNow + 600), timerAt(rulesNow + 1200), true, allowed},
        {"timer moved earlier", timerAt(rulesNow + 1200), timerAt(rulesNow + 600), false,
         ControlRefusal::shorterTimer().message()},
        {"timer kept the same end", timerAt(rulesNow + 1200), timerAt(rulesNow + 1200), true, allowed},
        {"timer moved past 7 days", timerAt(rulesNow + 1200), timerAt(rulesNow + 604801), true,
         ControlRefusal::timerTooLong().message()},
        {"timer moved to exactly 7 days", timerAt(rulesNow + 1200), timerAt(rulesNow + 604800), true,
         allowed},
        {"new timer already passed", nothing, timerAt(rulesNow), false,
         ControlRefusal::timerPassed().message()},
        {"new timer", nothing, timerAt(rulesNow + 60), false, allowed},
        {"range replaced by a timer", range, timerAt(rulesNow + 60), false,
         ControlRefusal::alreadyLocked().message()},
        {"range replaced by a timer while locked", range, timerAt(rulesNow + 60), true,
         ControlRefusal::lockedNow().message()},
        {"timer replaced by a range while locked", timerAt(rulesNow + 60), range, true,
         ControlRefusal::lockedNow().message()},
        {"expired timer replaced by a range", timerAt(rulesNow - 1), range, false, allowed},
        {"timer ending now replaced by a range", timerAt(rulesNow), range, false, allowed},
        {"restart lock after a restart", [](Block& b) { b.lock = BlockLock::restart("old-boot"); }, range,
         false, allowed},
        {"restart lock in the same boot", [](Block& b) { b.lock = BlockLock::restart("this-boot"); }, range,
         false, ControlRefusal::alreadyLocked().message()},
        {"new range with equal ends", nothing,
         [](Block& b) { b.lock = BlockLock::timeRange({9, 0}, {9, 0}, {Weekday::monday}); }, false,
         ControlRefusal::badRange().message()},
        {"new range without days", nothing,
         [](Block& b) { b.lock = BlockLock::timeRange({9, 0}, {10, 0}, {}); }, false,
         ControlRefusal::badRange().message()},
        {"place lock on a block that is on", nothing, place, false, ControlRefusal::placeLoosens().message()},
        {"place lock on a block that is off", [](Block& b) { b.isEnabled = false; }, place, false, allowed},
        {"place lock switching the block on", [](Block& b) { b.isEnabled = false; },
         [&](Block& b) {
             place(b);
             b.isEnabled = true;
         },
         false, allowed},
        {"place lock kept", place, nothing, true, allowed},
        {"place lock without places", [](Block& b) { b.isEnabled = false; },
         [](Block& b) { b.lock = BlockLock::location(PlaceMode::only, {}); }, false,
         ControlRefusal::noPlaces().message()},
        {"password lock", nothing, [](Block& b) { b.lock = BlockLock(BlockLock::Password{}); }, false,
         ControlRefusal::password().message()},
        {"delay lock", nothing, [](Block& b) { b.lock = BlockLock::delay(60); }, false,
         ControlRefusal::otherLock().message()},
        {"random-text lock", nothing,
         [](Block& b) { b.lock = BlockLock::randomText(ChallengeSpec::standard()); }, false,
         ControlRefusal::otherLock().message()},
    };
    for (const auto& [what, before, after, oldIsLocked, expected] : cases) {
        Block stored = workBlock();
        before(stored);
        Block proposed = stored;
        after(proposed);
        EXPECT_EQ(verdict(rules.check(stored, proposed, oldIsLocked, rulesNow, std::string("this-boot"))),
                  expected)
            << what;
    }
}

// The websites test reads each list a fixed number of times; these are the
// cases where a shortcut could judge differently from looking every entry up.
TEST(ControlRulesTest, WebsiteChangesAreJudgedOnTheWholeLists) {
    const WebsiteRule a{"a.example", false};
    const WebsiteRule b{"b.example", false};
    const WebsiteRule c{"c.example", false};
    const WebsiteRule openA{"a.example", true};
    const WebsiteRule openE{"e.example", true};
    const WebsiteRule e{"e.example", false};
    const WebsiteRule upperA{"A.example", false};
    const WebsiteRule everything{"*", false};
    const WebsiteRule notSite{"x", false};
    const std::string allowed = "allowed";
    const std::string removeSite = ControlRefusal::removeSite().message();
    const std::string exception = ControlRefusal::exception().message();
    struct Case {
        std::string what;
        std::optional<std::vector<WebsiteRule>> stored; // none: a new block
        std::vector<WebsiteRule> proposed;
        std::string expected;
    };
    const Case cases[] = {
        {"the same list", std::vector{a, b}, {a, b}, allowed},
        {"one appended", std::vector{a, b}, {a, b, c}, allowed},
        {"one put in between", std::vector{a, b}, {a, c, b}, allowed},
        {"the same entries in another order", std::vector{a, openE, b}, {b, a, openE}, allowed},
        {"a stored entry given twice", std::vector{a}, {a, a}, allowed},
        {"a stored entry kept once of two", std::vector{a, a}, {a}, allowed},
        {"a stored exception kept", std::vector{a, openE}, {a, openE, c}, allowed},
        {"a stored exception given twice", std::vector{openE}, {openE, openE}, allowed},
        {"a site beside the exception of the same host", std::vector{a, openE}, {a, openE, e}, allowed},
        {"the last entry dropped", std::vector{a, b, c}, {a, b}, removeSite},
        {"the first entry dropped", std::vector{a, b, c}, {b, c}, removeSite},
        {"a site turned into an exception", std::vector{a}, {openA}, removeSite},
        {"a site in another case", std::vector{a}, {upperA}, removeSite},
        {"a site in another case added", std::vector{a}, {a, upperA}, allowed},
        {"a removal comes before a bad addition", std::vector{a, b}, {a, everything}, removeSite},
        {"an exception of a stored site added", std::vector{a}, {a, openA}, exception},
        {"the first bad addition in list order: exception",
         std::vector{a},
         {a, openE, everything, notSite},
         exception},
        {"the first bad addition in list order: everything",
         std::vector{a},
         {a, everything, openE},
         ControlRefusal::everything().message()},
        {"the first bad addition in list order: not a site",
         std::vector{a},
         {notSite, a, everything},
         ControlRefusal::notSite("x").message()},
        {"a new block with an entry given twice", std::nullopt, {a, a}, allowed},
        {"a new block with an exception after the sites", std::nullopt, {a, b, openE}, exception},
        {"a new block with everything",
         std::nullopt,
         {a, everything},
         ControlRefusal::everything().message()},
    };
    for (const Case& c : cases) {
        Block after = workBlock();
        after.websites = c.proposed;
        std::optional<Block> before;
        if (c.stored) {
            before = workBlock();
            before->websites = *c.stored;
        }
        EXPECT_EQ(verdict(rules.check(before, after, false, rulesNow, std::nullopt)), c.expected) << c.what;
    }
}

TEST(ControlRulesTest, ARestartLockWithoutAKnownBootNeverRunsOut) {
    Block stored = workBlock();
    stored.lock = BlockLock::restart("old-boot");
    Block proposed = stored;
    proposed.lock = BlockLock::timer(rulesNow + 60);
    EXPECT_EQ(rules.check(stored, proposed, false, rulesNow, std::nullopt), ControlRefusal::alreadyLocked());
    EXPECT_EQ(rules.check(stored, proposed, false, rulesNow, std::string("new-boot")), std::nullopt);
}

TEST(ControlRulesTest, ALockedBlockNeverLoosensWhateverTheChange) {
    // Every loosening of a block held by a running timer, alone or hidden
    // among additions, is refused; the additions alone pass.
    Block locked = workBlock();
    locked.safeSearch = true;
    locked.lock = BlockLock::timer(rulesNow + 3600);
    const std::function<void(Block&)> additions[] = {
        nothing,
        [](Block& b) {
            b.websites.push_back({"video.example", false});
        },
        [](Block& b) {
            b.presets.insert(PresetID::gambling);
            b.apps.push_back({"com.example.game", "Game", std::nullopt});
        },
        [](Block& b) { b.lock = BlockLock::timer(rulesNow + 7200); },
    };
    const std::function<void(Block&)> loosenings[] = {
        [](Block& b) { b.isEnabled = false; },
        [](Block& b) { b.safeSearch = false; },
        [](Block& b) { b.websites.erase(b.websites.begin()); },
        [](Block& b) {
            b.websites.push_back({"mail.example", true});
        },
        [](Block& b) { b.presets.erase(PresetID::social); },
        [](Block& b) { b.apps.clear(); },
        [](Block& b) { b.lock = BlockLock::none(); },
        [](Block& b) { b.lock = BlockLock::timer(rulesNow + 1800); },
        [](Block& b) {
            b.lock = BlockLock::timeRange({0, 0}, {23, 59}, {Weekday::monday});
        },
        [](Block& b) { b.lock = BlockLock::restart("this-boot"); },
        [](Block& b) { b.lock = BlockLock::location(PlaceMode::only, {rulesHomeID}); },
        [](Block& b) {
            b.openLimit = OpenLimit{20, 60};
        },
        [](Block& b) { b.name = "Renamed"; },
    };
    for (std::size_t a = 0; a < std::size(additions); ++a) {
        Block grown = locked;
        additions[a](grown);
        EXPECT_EQ(rules.check(locked, grown, true, rulesNow, std::string("this-boot")), std::nullopt) << a;
        for (std::size_t l = 0; l < std::size(loosenings); ++l) {
            Block loosened = grown;
            loosenings[l](loosened);
            EXPECT_NE(rules.check(locked, loosened, true, rulesNow, std::string("this-boot")), std::nullopt)
                << "addition " << a << ", loosening " << l;
        }
    }
}

TEST(ControlRulesTest, ANewBlockIsTestedOnItsOwn) {
    const auto fresh = [] {
        Block block = workBlock();
        block.websites = {{"news.example", false}};
        return block;
    };
    const std::pair<std::function<void(Block&)>, std::string> cases[] = {
        {nothing, "allowed"},
        {[](Block& b) { b.name = " \n"; }, "A block needs a name."},
        {[](Block& b) {
             b.freezesMac = true;
             b.name = "";
         },
         "A block needs a name."},
        {[](Block& b) { b.freezesMac = true; }, ControlRefusal::freeze().message()},
        {[](Block& b) {
             b.openLimit = OpenLimit{1, 1};
         },
         ControlRefusal::openLimit().message()},
        {[](Block& b) {
             b.websites.push_back({"a.example", true});
         },
         ControlRefusal::exception().message()},
        {[](Block& b) {
             b.websites.push_back({"*.*", false});
         },
         ControlRefusal::everything().message()},
        {[](Block& b) {
             b.apps.push_back({"com.apple.settings", "Settings", std::nullopt});
         },
         ControlRefusal::protectedApp("Settings").message()},
        {[](Block& b) {
             b.websites.clear();
             b.apps.clear();
             b.presets.clear();
             b.isEnabled = false;
         },
         ControlRefusal::empty().message()},
        {[](Block& b) { b.lock = BlockLock::timer(rulesNow - 1); }, ControlRefusal::timerPassed().message()},
        {[](Block& b) { b.lock = BlockLock::timer(rulesNow + 604801); },
         ControlRefusal::timerTooLong().message()},
        {[](Block& b) { b.lock = BlockLock::timer(Date{std::nan("")}); },
         ControlRefusal::timerPassed().message()},
        {[](Block& b) {
             b.lock = BlockLock::timeRange({9, 0}, {9, 0}, {Weekday::friday});
         },
         ControlRefusal::badRange().message()},
        {[](Block& b) { b.lock = BlockLock::restart("b"); }, "allowed"},
        // A new block may have a place lock: nothing was on everywhere before it.
        {[](Block& b) { b.lock = BlockLock::location(PlaceMode::except, {rulesHomeID}); }, "allowed"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Block block = fresh();
        cases[i].first(block);
        EXPECT_EQ(verdict(rules.check(std::nullopt, block, false, rulesNow, std::nullopt)), cases[i].second)
            << i;
    }
}

TEST(ControlRulesTest, ATimerFromAnyNumberOfMinutesIsRefusedAsTooLong) {
    for (const double seconds : {604801.0, 60.0 * 9223372036854775807.0, 1e300}) {
        Block block = workBlock();
        block.websites = {{"news.example", false}};
        block.lock = BlockLock::timer(rulesNow + seconds);
        EXPECT_EQ(rules.check(std::nullopt, block, false, rulesNow, std::nullopt),
                  ControlRefusal::timerTooLong())
            << seconds;
    }
}

TEST(ControlRulesTest, ProtectedNamesAndApps) {
    EXPECT_EQ(ControlRules::protectedNames().size(), 11u);
    EXPECT_EQ(ControlRules::protectedName("  System Preferences\n"), "System Settings");
    EXPECT_EQ(ControlRules::protectedName("HALVEN MOOR"), "Halven Moor");
    EXPECT_EQ(ControlRules::protectedName("Slack"), std::nullopt);
    EXPECT_FALSE(rules.canBlock("com.apple.SystemPreferences"));
    EXPECT_FALSE(rules.canBlock("com.apple.loginwindow"));
    EXPECT_TRUE(rules.canBlock("com.tinyspeck.slackmacgap"));
}

TEST(ControlRulesTest, SiteEntriesBecomeStoredPatternsOnce) {
    const auto result = ControlRules::sites({" News.Example ", "news.example", "*", "x", "youtube.com/shorts",
                                             "search:cats", "", "https://news.example/a"});
    const std::vector<WebsiteRule> rules = {
        {"news.example", false}, {"youtube.com/shorts", false}, {"search:cats", false}};
    EXPECT_EQ(result.rules, rules);
    const std::vector<ControlRejected> rejected = {
        {"*", ControlRefusal::everything().message()},
        {"x", ControlRefusal::notSite("x").message()},
        {"", ControlRefusal::notSite("").message()},
    };
    EXPECT_EQ(result.rejected, rejected);
}

TEST(ControlRulesTest, AppEntriesAreFoundAmongTheInstalledApps) {
    const std::vector<AppChoice> installed = {
        {"com.tinyspeck.slackmacgap", "Slack", std::string("/Applications/Slack.app")},
        {"com.example.notes", "slack", std::nullopt}, // found by name only after the first "Slack"
        {"com.apple.systempreferences", "System Settings", std::nullopt},
        {"com.apple.loginwindow", "Login", std::nullopt},
        {"com.example.game", "Game", std::nullopt},
        {"com.example.wrapped", "Wrapped", std::nullopt, false}, // its processes can't be told
    };
    const auto result = rules.apps({"Finder", "finder.app", " FINDER ", "COM.TINYSPECK.SLACKMACGAP",
                                    "Slack.APP", "com.apple.loginwindow", "Login", "Preferences", "game",
                                    "Nope.app", "System settings", "com.example.wrapped"},
                                   installed);
    const std::vector<AppRule> found = {installed[0], installed[4]};
    EXPECT_EQ(result.rules, found);
    const std::string finder = ControlRefusal::protectedApp("Finder").message();
    const std::vector<ControlRejected> rejected = {
        {"Finder", finder},
        {"finder.app", finder},
        {"FINDER", finder},
        {"com.apple.loginwindow", ControlRefusal::protectedApp("com.apple.loginwindow").message()},
        {"Login", ControlRefusal::protectedApp("Login").message()},
        {"Preferences", "Not an app on this computer. See list_installed_apps."},
        {"Nope.app", "Not an app on this computer. See list_installed_apps."},
        {"System settings", ControlRefusal::protectedApp("System Settings").message()},
        {"com.example.wrapped", "Wrapped can't be blocked: Halven Moor can't tell when it's running."},
    };
    EXPECT_EQ(result.rejected, rejected);
}

TEST(ControlRulesTest, MergeListsWhatWasAddedAndWhatWasThere) {
    Block block = workBlock();
    block.safeSearch = true;
    const std::vector<ControlRejected> rejected = {{"x", "why"}};
    const auto merge = ControlRules::merge({{"news.example", false}, {"video.example", false}},
                                           {{"com.tinyspeck.slackmacgap", "Slack (new name)", std::nullopt},
                                            {"com.example.game", "Game", std::nullopt}},
                                           true, true, rejected, block);
    EXPECT_EQ(merge.added, (std::vector<std::string>{"video.example", "Game", "adult sites"}));
    EXPECT_EQ(merge.already, (std::vector<std::string>{"news.example", "Slack (new name)", "SafeSearch"}));
    EXPECT_EQ(merge.rejected, rejected);
    EXPECT_TRUE(merge.changed());
    EXPECT_EQ(merge.block.websites.back(), (WebsiteRule{"video.example", false}));
    EXPECT_EQ(merge.block.apps.size(), 2u);
    EXPECT_TRUE(merge.block.presets.contains(PresetID::adult));
    EXPECT_EQ(rules.check(block, merge.block, true, rulesNow, std::nullopt), std::nullopt);

    const auto same = ControlRules::merge({{"news.example", false}}, {}, true, false, {}, block);
    EXPECT_FALSE(same.changed());
    EXPECT_EQ(same.block, block);
    EXPECT_EQ(same.already, (std::vector<std::string>{"news.example", "SafeSearch"}));

    // A site asked for twice is added once; an exception of the same text
    // doesn't hold the site.
    const auto twice = ControlRules::merge(
        {{"video.example", false}, {"video.example", false}, {"news.example/sport", false}}, {}, false, false,
        {}, block);
    EXPECT_EQ(twice.added, (std::vector<std::string>{"video.example", "news.example/sport"}));
    EXPECT_EQ(twice.already, (std::vector<std::string>{"video.example"}));
    EXPECT_EQ(twice.block.websites.size(), block.websites.size() + 2);
}

TEST(ControlRulesTest, SessionTestRefusesInOrder) {
    Block empty = workBlock();
    empty.websites.clear();
    empty.apps.clear();
    empty.presets.clear();
    const struct {
        const Block block;
        std::int64_t minutes;
        Tier tier;
        std::string expected;
    } cases[] = {
        {empty, 0, Tier::locked, ControlRefusal::lockedTier().message()},
        {empty, 0, Tier::firm, ControlRefusal::sessionLength().message()},
        {workBlock(), 1441, Tier::gentle, ControlRefusal::sessionLength().message()},
        {workBlock(), -9223372036854775807 - 1, Tier::gentle, ControlRefusal::sessionLength().message()},
        {empty, 30, Tier::firm, ControlRefusal::empty().message()},
        {workBlock(), 1, Tier::gentle, "allowed"},
        {workBlock(), 1440, Tier::firm, "allowed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verdict(ControlRules::checkSession(c.block, c.minutes, c.tier)), c.expected) << c.minutes;
    }
}

Schedule schedule(Uuid blockID, Tier tier, std::set<Weekday> days, HourMinute start, HourMinute end) {
    return Schedule{*Uuid::parse("BBBBBBBB-0000-4000-8000-000000000001"),
                    blockID,
                    tier,
                    std::move(days),
                    start,
                    end,
                    true};
}

struct WayCase {
    std::string what;
    Schedule schedule;
    Tier tier;
    std::int64_t minutes;
    Date now;
    std::optional<Date> expected;
};

TEST(ControlRulesTest, ScheduleInTheWayLooksAtYesterdayToTheDayAfterTomorrow) {
    const Block block = workBlock();
    const Uuid other = rulesHomeID;
    const std::set<Weekday> everyDay(allWeekdays.begin(), allWeekdays.end());
    const Date fiveAM = at("2026-06-02T05:00:00+02:00"); // a Tuesday
    Schedule disabled = schedule(other, Tier::gentle, everyDay, {22, 0}, {6, 0});
    disabled.enabled = false;
    const WayCase cases[] = {
        {"overnight window that began yesterday", schedule(other, Tier::gentle, everyDay, {22, 0}, {6, 0}),
         Tier::firm, 30, fiveAM, fiveAM},
        {"disabled", disabled, Tier::gentle, 30, fiveAM, std::nullopt},
        {"own schedule at the same tier", schedule(block.id, Tier::firm, everyDay, {22, 0}, {6, 0}),
         Tier::firm, 30, fiveAM, std::nullopt},
        {"own schedule at a higher tier", schedule(block.id, Tier::firm, everyDay, {22, 0}, {6, 0}),
         Tier::gentle, 30, fiveAM, fiveAM},
        {"window after the session", schedule(other, Tier::gentle, everyDay, {7, 0}, {8, 0}), Tier::firm, 120,
         fiveAM, std::nullopt},
        {"window starting as the session ends", schedule(other, Tier::gentle, everyDay, {7, 0}, {8, 0}),
         Tier::firm, 120, fiveAM, std::nullopt},
        {"window starting a minute before it ends", schedule(other, Tier::gentle, everyDay, {7, 0}, {8, 0}),
         Tier::firm, 121, fiveAM, at("2026-06-02T07:00:00+02:00")},
        {"window tomorrow", schedule(other, Tier::gentle, {Weekday::thursday}, {0, 30}, {1, 0}), Tier::firm,
         1440, at("2026-06-03T01:00:00+02:00"), at("2026-06-04T00:30:00+02:00")},
        {"window that ended", schedule(other, Tier::gentle, {Weekday::tuesday}, {3, 0}, {5, 0}), Tier::firm,
         30, fiveAM, std::nullopt},
        {"not on this weekday", schedule(other, Tier::gentle, {Weekday::wednesday}, {4, 0}, {6, 0}),
         Tier::firm, 30, fiveAM, std::nullopt},
        {"hours out of range make no window", schedule(other, Tier::gentle, everyDay, {25, 0}, {6, 0}),
         Tier::firm, 30, fiveAM, std::nullopt},
        // Days are calendar days: from late Saturday, the next day is the
        // 23-hour Sunday of the spring change, not 24 hours later (Monday).
        {"Sunday of the spring change", schedule(other, Tier::gentle, {Weekday::sunday}, {23, 45}, {23, 55}),
         Tier::firm, 1440, at("2026-03-28T23:30:00+01:00"), at("2026-03-29T23:45:00+02:00")},
        // A start the clock skips moves to the next time that exists.
        {"skipped start", schedule(other, Tier::gentle, {Weekday::sunday}, {2, 30}, {4, 0}), Tier::firm, 120,
         at("2026-03-29T01:30:00+01:00"), at("2026-03-29T03:00:00+02:00")},
    };
    for (const auto& c : cases) {
        const auto hit =
            ControlRules::scheduleInTheWay({c.schedule}, block, c.tier, c.minutes, c.now, berlin());
        EXPECT_EQ(hit ? std::optional<Date>(hit->at) : std::nullopt, c.expected) << c.what;
        if (hit) {
            EXPECT_EQ(hit->schedule, c.schedule) << c.what;
        }
    }
}

TEST(ControlRulesTest, TheFirstScheduleInListOrderIsTheOneInTheWay) {
    const std::set<Weekday> everyDay(allWeekdays.begin(), allWeekdays.end());
    Schedule later = schedule(rulesHomeID, Tier::gentle, everyDay, {13, 0}, {14, 0});
    Schedule sooner = schedule(rulesHomeID, Tier::gentle, everyDay, {12, 30}, {13, 0});
    sooner.id = rulesHomeID;
    const auto hit =
        ControlRules::scheduleInTheWay({later, sooner}, workBlock(), Tier::gentle, 120, rulesNow, berlin());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->schedule, later);
    EXPECT_EQ(hit->at, at("2026-06-01T13:00:00+02:00"));
}

} // namespace
} // namespace halvenmoor
