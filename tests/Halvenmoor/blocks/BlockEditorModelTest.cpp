#include "Halvenmoor/blocks/BlockEditorModel.h"

#include <gtest/gtest.h>

#include "tests/Halvenmoor/blocks/BlockEditorTestSupport.h"

namespace halvenmoor {
namespace {

using Model = BlockEditorModel;
using Action = Model::Action;

// The footer's buttons as (title, prominent, enabled).
struct Shown {
    QString title;
    bool prominent;
    bool enabled;
    bool operator==(const Shown&) const = default;
};
std::vector<Shown> buttons(const Model& model) {
    std::vector<Shown> shown;
    for (const auto& button : model.footer().buttons) {
        shown.push_back({button.title.key, button.prominent, button.enabled});
    }
    return shown;
}
std::optional<QString> message(const Model& model) {
    const auto footer = model.footer();
    return footer.message ? std::optional<QString>(footer.message->key) : std::nullopt;
}

const QString close = QStringLiteral("Close");
const QString closeWithout = QStringLiteral("Close without saving");
const QString saveTitle = QStringLiteral("Save");
const QString saveOn = QStringLiteral("Save and turn on");
const QString noBrowser = QStringLiteral("With no browser connected, a lock on websites would close every "
                                         "browser on this Mac. Connect one on Home, then try again.");

class BlockEditorModelTest : public ::testing::Test {
  protected:
    testing::EditorWorld world;

    Block newBlock(const char* name) {
        Block block;
        block.id = Uuid::random();
        block.name = name;
        return block;
    }
    // A stored block, locked or not.
    Block store(Block block, bool locked) {
        world.blocks.push_back(block);
        if (locked) {
            world.locked.insert(block.id);
        }
        return block;
    }
};

TEST_F(BlockEditorModelTest, TabsAreBuiltFromTheirExactTitles) {
    std::vector<QString> raws;
    for (const auto tab : Model::allTabs) {
        raws.push_back(Model::rawValue(tab));
        EXPECT_EQ(Model::tabFromRaw(Model::rawValue(tab)), tab);
    }
    EXPECT_EQ(raws, (std::vector<QString>{"Websites", "Website Exceptions", "Apps", "Options"}));
    EXPECT_EQ(Model::tabFromRaw(QStringLiteral("websites")), std::nullopt);
    EXPECT_EQ(Model::tabFromRaw(QStringLiteral("Apps ")), std::nullopt);
}

TEST_F(BlockEditorModelTest, ANewBlockIsNeverLockedAndOffersBothSaves) {
    Block block = newBlock("");
    // Even a block the store holds locked under the same id: new wins.
    store(testing::sampleStoredBlock(), true);
    block.id = world.blocks.front().id;
    Model model(world.services(), block, true);
    EXPECT_FALSE(model.isLocked());
    EXPECT_FALSE(model.banner());
    EXPECT_FALSE(model.showsDelete());
    EXPECT_EQ(model.websitesModes(), SiteListModel::Modes{});
    EXPECT_EQ(model.exceptionsModes(), SiteListModel::Modes{});

    struct Case {
        const char* name;
        void (*change)(Model&);
        bool saveEnabled;
        bool turnOnEnabled;
    };
    const Case cases[] = {
        {"", [](Model&) {}, false, false},
        {"   ",
         [](Model& m) {
             m.block().websites.push_back({"a.com", false});
         },
         false, false},
        {" \t", [](Model& m) { m.sites().text = "a.com"; }, false, false},
        {"Focus", [](Model&) {}, true, false},
        // Only exceptions block nothing; a blank box doesn't count.
        {"Focus",
         [](Model& m) {
             m.block().websites.push_back({"a.com", true});
             m.sites().text = "  ";
         },
         true, false},
        // Typed, not yet added.
        {"Focus", [](Model& m) { m.sites().text = "a.com"; }, true, true},
        {"Focus",
         [](Model& m) {
             m.block().apps.push_back({"x", "X", std::nullopt});
         },
         true, true},
        {"Focus", [](Model& m) { m.block().safeSearch = true; }, true, true},
        {"Focus", [](Model& m) { m.block().presets.insert(PresetID::adult); }, true, true},
    };
    for (const auto& c : cases) {
        Block edited = newBlock(c.name);
        Model model(world.services(), edited, true);
        c.change(model);
        EXPECT_EQ(buttons(model), (std::vector<Shown>{{closeWithout, false, true},
                                                      {saveTitle, false, c.saveEnabled},
                                                      {saveOn, true, c.turnOnEnabled}}))
            << "name '" << c.name << "'";
    }
}

TEST_F(BlockEditorModelTest, ABlockThatIsOnSavesWithItsStoredLockAndState) {
    Block stored = store(testing::sampleStoredBlock(), false);
    Block edited = stored;
    edited.name = "  Deep work\t";
    edited.lock = BlockLock::none(); // the editor never changes the lock
    edited.isEnabled = false;
    Model model(world.services(), edited, false);
    EXPECT_TRUE(model.showsDelete());
    EXPECT_EQ(buttons(model), (std::vector<Shown>{{closeWithout, false, true}, {saveTitle, true, true}}));
    model.sites().text = "c.com";
    model.exceptions().text = "open.c.com";

    EXPECT_EQ(model.save(false), Model::Result::dismiss);

    ASSERT_EQ(world.saves.size(), 1u);
    const auto& saved = world.saves.front();
    EXPECT_FALSE(saved.allowLocked);
    EXPECT_FALSE(saved.allowSiteLock);
    EXPECT_EQ(saved.block.name, "Deep work");
    EXPECT_EQ(saved.block.lock, stored.lock);
    EXPECT_TRUE(saved.block.isEnabled);
    EXPECT_EQ(saved.block.websites, (std::vector<WebsiteRule>{{"a.com", false},
                                                              {"b.com", false},
                                                              {"open.a.com", true},
                                                              {"c.com", false},
                                                              {"open.c.com", true}}));
    // Only the saved copy is trimmed.
    EXPECT_EQ(model.block().name, "  Deep work\t");
    EXPECT_EQ(world.siteLockQuestions, (std::vector<std::optional<Block>>{stored}));
}

TEST_F(BlockEditorModelTest, ABlockThatIsOffStaysOffUnlessTurnedOn) {
    for (const bool turnOn : {false, true}) {
        Block stored = testing::sampleStoredBlock();
        stored.isEnabled = false;
        store(stored, false);
        Model model(world.services(), stored, false);
        EXPECT_EQ(buttons(model),
                  (std::vector<Shown>{
                      {closeWithout, false, true}, {saveTitle, false, true}, {saveOn, true, true}}));
        EXPECT_EQ(model.save(turnOn), Model::Result::dismiss);
        EXPECT_EQ(world.saves.back().block.isEnabled, turnOn);
    }
}

TEST_F(BlockEditorModelTest, ARunningSessionsBlockSaysChangesApplyLater) {
    Block stored = store(testing::sampleStoredBlock(), false);
    Model model(world.services(), stored, false);
    EXPECT_EQ(message(model), std::nullopt);
    world.runningBlock = Uuid::random();
    EXPECT_EQ(message(model), std::nullopt);
    world.runningBlock = stored.id;
    EXPECT_EQ(message(model), QStringLiteral("Changes apply to the next session"));
    EXPECT_FALSE(model.footer().isProblem);
    // A refusal takes its place.
    world.siteLockRefused = true;
    EXPECT_EQ(model.save(false), Model::Result::stay);
    EXPECT_EQ(message(model), noBrowser);
    EXPECT_TRUE(model.footer().isProblem);
}

TEST_F(BlockEditorModelTest, ANormalSaveTheStoreRefusesSaysTheBlockIsLockedNow) {
    Block stored = store(testing::sampleStoredBlock(), false);
    Model model(world.services(), stored, false);
    world.locked.insert(stored.id); // locked meanwhile
    EXPECT_EQ(model.save(false), Model::Result::stay);
    EXPECT_TRUE(model.refused());
    // The next look finds it locked and shows the locked footer.
    EXPECT_TRUE(model.isLocked());
    EXPECT_EQ(message(model), QStringLiteral("Only new websites and apps can be added to a locked block."));
    world.locked.clear();
    EXPECT_EQ(message(model), QStringLiteral("This block is locked now, so nothing was saved."));
}

// What the store holds can refuse a save as well as a lock: the blocks'
// limits, with the room left, or a blocks file that couldn't be read whole.
TEST_F(BlockEditorModelTest, ASaveTheBlocksLimitsOrAHeldFileRefuseSaysWhy) {
    Block stored = store(testing::sampleStoredBlock(), false);
    Model model(world.services(), stored, false);
    world.overflow = BlocksOverflow{BlocksOverflow::Limit::sites, 400'000, 12};
    EXPECT_EQ(model.save(false), Model::Result::stay);
    EXPECT_TRUE(world.saves.empty());
    ASSERT_TRUE(model.footer().message);
    EXPECT_EQ(
        model.footer().message->shown(),
        QStringLiteral("Blocks can hold 400,000 sites in all, and there's room for 12 more. Nothing was "
                       "saved."));
    EXPECT_TRUE(model.footer().isProblem);

    world.overflow = BlocksOverflow{BlocksOverflow::Limit::bytes, 48'000'000, 1'250'000};
    EXPECT_EQ(model.save(true), Model::Result::stay);
    EXPECT_EQ(
        model.footer().message->shown(),
        QStringLiteral("Blocks can take up 48 MB in all, and 1.2 MB of that is left. Nothing was saved."));

    world.overflow.reset();
    world.held = true;
    EXPECT_EQ(model.save(false), Model::Result::stay);
    EXPECT_EQ(message(model),
              QStringLiteral("Some blocks couldn't be read, so nothing can be changed until you "
                             "choose what to keep on the Blocks screen."));
    // A locked block's additions meet the same refusals.
    world.locked.insert(stored.id);
    model.refresh();
    model.sites().text = "new.example";
    EXPECT_EQ(model.saveAdditions(), Model::Result::stay);
    EXPECT_EQ(message(model),
              QStringLiteral("Some blocks couldn't be read, so nothing can be changed until you "
                             "choose what to keep on the Blocks screen."));
    EXPECT_TRUE(world.saves.empty());

    world.held = false;
    EXPECT_EQ(model.saveAdditions(), Model::Result::dismiss);
}

TEST_F(BlockEditorModelTest, ADraftThatCantBeReadBringsItsTabForward) {
    Block stored = store(testing::sampleStoredBlock(), false);
    Model model(world.services(), stored, false);
    model.setTab(Model::Tab::options);
    model.exceptions().text = "not an address";
    EXPECT_EQ(model.save(false), Model::Result::stay);
    EXPECT_EQ(model.tab(), Model::Tab::exceptions);
    model.sites().text = "not an address";
    EXPECT_EQ(model.save(true), Model::Result::stay);
    EXPECT_EQ(model.tab(), Model::Tab::websites);
    EXPECT_TRUE(model.sites().isProblem);
    EXPECT_TRUE(world.saves.empty());
}

TEST_F(BlockEditorModelTest, TheLockBannerNamesWhoCanUnlock) {
    struct Case {
        const char* what;
        BlockLock blockLock;
        std::optional<SettingsLock> settings;
        bool engaged;
        const char* title;
        bool prominent;
        bool opensSettings;
    };
    const Case cases[] = {
        {"timer", BlockLock::timer(Date{900000000}), std::nullopt, false, "See when it unlocks", false,
         false},
        {"password", BlockLock::password("x", [](auto bytes) { std::fill(bytes.begin(), bytes.end(), 1); }),
         std::nullopt, false, "Unlock…", true, false},
        {"random text", BlockLock::randomText(ChallengeSpec::standard()), std::nullopt, false, "Unlock…",
         true, false},
        {"delay", BlockLock::delay(60), std::nullopt, false, "Unlock…", true, false},
        {"restart", BlockLock::restart("boot-1"), std::nullopt, false, "See when it unlocks", false, false},
        // Covered by an engaged settings lock: its lock decides.
        {"covered", BlockLock::timer(Date{900000000}), SettingsLock{BlockLock::delay(60), true}, true,
         "Unlock…", true, true},
        {"covered by a timer", BlockLock::delay(60), SettingsLock{BlockLock::timer(Date{900000000}), true},
         true, "See when it unlocks", false, true},
        // A settings lock that is open or doesn't cover blocks leaves it to the block.
        {"settings open", BlockLock::timer(Date{900000000}), SettingsLock{BlockLock::delay(60), true}, false,
         "See when it unlocks", false, false},
        {"not covering", BlockLock::timer(Date{900000000}), SettingsLock{BlockLock::delay(60), false}, true,
         "See when it unlocks", false, false},
    };
    for (const auto& c : cases) {
        world = {};
        Block stored = testing::sampleStoredBlock();
        stored.lock = c.blockLock;
        store(stored, true);
        world.settingsLock = c.settings;
        world.settingsEngaged = c.engaged;
        Model model(world.services(), stored, false);
        const auto banner = model.banner();
        ASSERT_TRUE(banner) << c.what;
        EXPECT_EQ(banner->title.key, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(banner->prominent, c.prominent) << c.what;
        EXPECT_EQ(banner->opensSettings, c.opensSettings) << c.what;
        model.unlock(nullptr);
        EXPECT_EQ(world.unlockedSettings.size(), c.opensSettings ? 1u : 0u) << c.what;
        EXPECT_EQ(world.unlockedBlocks.size(), c.opensSettings ? 0u : 1u) << c.what;
    }
}

TEST_F(BlockEditorModelTest, ALockedBlockOffersCloseUntilSomethingIsAdded) {
    Block stored = store(testing::sampleStoredBlock(), true);
    Model model(world.services(), stored, false);
    EXPECT_TRUE(model.isLocked());
    EXPECT_EQ(model.lockedOriginal(), stored);
    EXPECT_FALSE(model.showsDelete());
    EXPECT_FALSE(model.hasAdditions());
    EXPECT_EQ(buttons(model), (std::vector<Shown>{{close, true, true}}));

    // Typing in the Websites box is enough; a blank box is not.
    model.sites().text = "  ";
    EXPECT_FALSE(model.hasAdditions());
    model.sites().text = "c.com";
    EXPECT_TRUE(model.hasAdditions());
    EXPECT_EQ(buttons(model), (std::vector<Shown>{{closeWithout, false, true}, {saveTitle, true, true}}));
    EXPECT_EQ(model.footer().buttons.back().action, Action::saveAdditions);

    // The exceptions box and the name are not additions.
    model.sites().text.clear();
    model.exceptions().text = "x.com";
    model.block().name = "Renamed";
    EXPECT_FALSE(model.hasAdditions());
    model.block().apps.push_back({"org.example.Game", "Game", std::nullopt});
    EXPECT_TRUE(model.hasAdditions());
}

TEST_F(BlockEditorModelTest, TheLockDecidesWhatEachTabAllows) {
    Block stored = testing::sampleStoredBlock();
    stored.websites.push_back({"c.com", false});
    store(stored, true);
    Model model(world.services(), stored, false);
    EXPECT_EQ(model.websitesModes(), (SiteListModel::Modes{false, {"a.com", "b.com", "c.com"}, true, true}));
    EXPECT_EQ(model.exceptionsModes(), (SiteListModel::Modes{true, {}, false, false}));
    EXPECT_EQ(model.fixedApps(), (std::set<std::string>{"org.example.Chat"}));

    world.locked.clear();
    EXPECT_EQ(model.websitesModes(), SiteListModel::Modes{});
    EXPECT_EQ(model.exceptionsModes(), SiteListModel::Modes{});
    EXPECT_TRUE(model.fixedApps().empty());
}

TEST_F(BlockEditorModelTest, ALockedSaveMergesOnlyTheAdditions) {
    Block stored = store(testing::sampleStoredBlock(), true);
    Block edited = stored;
    edited.websites.erase(edited.websites.begin()); // dropped just before the lock engaged
    edited.apps.push_back({"org.example.Chat", "Chat twin", std::nullopt});
    edited.apps.push_back({"org.example.Game", "Game", std::string("/g.desktop")});
    edited.presets.insert(PresetID::social);
    Model model(world.services(), edited, false);
    model.sites().text = "c.com";

    EXPECT_EQ(model.saveAdditions(), Model::Result::dismiss);

    ASSERT_EQ(world.saves.size(), 1u);
    EXPECT_TRUE(world.saves[0].allowLocked);
    EXPECT_FALSE(world.saves[0].allowSiteLock);
    Block expected = stored;
    expected.websites.push_back({"c.com", false});
    expected.apps.push_back({"org.example.Game", "Game", std::string("/g.desktop")});
    expected.presets.insert(PresetID::social);
    EXPECT_EQ(world.saves[0].block, expected);
}

TEST_F(BlockEditorModelTest, ALockedSaveNamesTheAppThatCantBeBlocked) {
    Block stored = store(testing::sampleStoredBlock(), true);
    world.unclosable = {"org.example.Shell"};
    Model model(world.services(), stored, false);
    model.block().apps.push_back({"org.example.Shell", "Shell", std::nullopt});
    model.sites().text = "c.com";

    EXPECT_EQ(model.saveAdditions(), Model::Result::stay);
    EXPECT_TRUE(world.saves.empty());
    EXPECT_EQ(model.refusedApp(), std::optional<std::string>("Shell"));
    const auto footer = model.footer();
    ASSERT_TRUE(footer.message);
    EXPECT_EQ(*footer.message,
              (Model::Text{QStringLiteral("“%@” can't be blocked."), QStringLiteral("Shell")}));
    EXPECT_TRUE(footer.isProblem);
    // The committed site stays in the working copy.
    EXPECT_EQ(model.block().websites.back(), (WebsiteRule{"c.com", false}));
    EXPECT_TRUE(model.sites().text.empty());
}

// The Websites box's text becomes a rule during the save. That change is the
// save's own: the refusal it ends in stays until the user changes something.
TEST_F(BlockEditorModelTest, ARefusalStaysUntilTheNextChange) {
    Block stored = store(testing::sampleStoredBlock(), true);
    world.siteLockRefused = true;
    Model model(world.services(), stored, false);
    model.sites().text = "c.com";
    EXPECT_EQ(model.saveAdditions(), Model::Result::stay);
    model.refresh();
    EXPECT_TRUE(model.needsBrowser());
    EXPECT_EQ(message(model), noBrowser);
    model.refresh();
    EXPECT_EQ(message(model), noBrowser);

    model.block().websites.push_back({"d.com", false});
    model.refresh();
    EXPECT_FALSE(model.refused());
    EXPECT_FALSE(model.needsBrowser());
    EXPECT_EQ(message(model), std::nullopt);
}

TEST_F(BlockEditorModelTest, ALockedSaveTheStoreRefusesSaysOnlyAdditions) {
    Block stored = store(testing::sampleStoredBlock(), true);
    // The store refuses for a reason of its own.
    auto services = world.services();
    services.save = [](const Block&, bool, bool) { return false; };
    Model refusing(services, stored, false);
    refusing.sites().text = "c.com";
    EXPECT_EQ(refusing.saveAdditions(), Model::Result::stay);
    EXPECT_EQ(message(refusing),
              QStringLiteral("Only new websites and apps can be added to a locked block."));
    EXPECT_EQ(refusing.refusedApp(), std::nullopt);
}

TEST_F(BlockEditorModelTest, WhenTheLockRunsOutTheWorkingCopyBecomesTheStoredBlock) {
    Block stored = store(testing::sampleStoredBlock(), true);
    Model model(world.services(), stored, false);
    model.block().websites.push_back({"c.com", false});
    model.sites().text = "typed.com";
    model.exceptions().text = "kept.com";
    EXPECT_FALSE(model.refresh());
    EXPECT_EQ(model.block().websites.size(), 4u);

    world.locked.clear();
    EXPECT_TRUE(model.refresh());
    EXPECT_EQ(model.block(), stored);
    EXPECT_EQ(model.sites().text, "typed.com");
    EXPECT_EQ(model.exceptions().text, "kept.com");
    EXPECT_FALSE(model.banner());
    // Locked again: the copy keeps what it adds.
    world.locked.insert(stored.id);
    model.block().websites.push_back({"c.com", false});
    EXPECT_TRUE(model.refresh());
    EXPECT_EQ(model.block().websites.size(), 4u);
    EXPECT_FALSE(model.refresh()) << "nothing moved since";
}

// An editor opened before the block's lock began: the removals and the
// exception made meanwhile can't be saved any more, so they no longer show
// as if they could; the additions stay and save.
TEST_F(BlockEditorModelTest, WhenALockBeginsTheCopyKeepsOnlyWhatALockedBlockTakes) {
    const Block stored = store(testing::sampleStoredBlock(), false);
    Model model(world.services(), stored, false);
    std::erase_if(model.block().websites, [](const WebsiteRule& rule) { return rule.pattern == "b.com"; });
    model.block().websites.push_back({"c.com", false});
    model.block().websites.push_back({"loophole.a.com", true});
    model.block().apps.clear();
    model.block().name = "Renamed";
    EXPECT_FALSE(model.refresh());

    world.locked.insert(stored.id);
    EXPECT_TRUE(model.refresh());
    Block expected = stored;
    expected.websites.push_back({"c.com", false});
    EXPECT_EQ(model.block(), expected);
    EXPECT_EQ(buttons(model), (std::vector<Shown>{{closeWithout, false, true}, {saveTitle, true, true}}));
    EXPECT_EQ(model.saveAdditions(), Model::Result::dismiss);
    EXPECT_EQ(world.blocks.at(0), expected);

    // Only removals made: after the lock there is nothing left to save.
    world.locked.clear();
    Model opened(world.services(), *world.find(stored.id), false);
    opened.block().websites.clear();
    world.locked.insert(stored.id);
    EXPECT_TRUE(opened.refresh());
    EXPECT_EQ(opened.block(), world.blocks.at(0));
    EXPECT_EQ(buttons(opened), (std::vector<Shown>{{close, true, true}}));
}

TEST_F(BlockEditorModelTest, ABlockTheStoreNoLongerHolds) {
    Block stored = store(testing::sampleStoredBlock(), true);
    Model locked(world.services(), stored, false);
    locked.sites().text = "c.com";
    Model open(world.services(), stored, false);
    world.blocks.clear();
    // No longer locked: the normal save writes the copy as a new entry,
    // with the working copy's own lock and state.
    EXPECT_FALSE(open.isLocked());
    EXPECT_EQ(open.save(false), Model::Result::dismiss);
    ASSERT_EQ(world.blocks.size(), 1u);
    EXPECT_EQ(world.blocks[0].lock, stored.lock);
    EXPECT_TRUE(world.blocks[0].isEnabled);
    EXPECT_EQ(world.siteLockQuestions.back(), std::nullopt);

    // The locked save closes without writing.
    world.blocks.clear();
    world.saves.clear();
    EXPECT_EQ(locked.saveAdditions(), Model::Result::dismiss);
    EXPECT_TRUE(world.saves.empty());
}

TEST_F(BlockEditorModelTest, DeleteNamesTheCurrentNameAndRemovesTheBlock) {
    Block stored = store(testing::sampleStoredBlock(), false);
    Model model(world.services(), stored, false);
    model.block().name = "Just renamed";
    EXPECT_EQ(model.deleteTitle(),
              (Model::Text{QStringLiteral("Delete “%@”?"), QStringLiteral("Just renamed")}));
    EXPECT_EQ(model.deleteBlock(), Model::Result::dismiss);
    EXPECT_EQ(world.deletes, (std::vector<Uuid>{stored.id}));
    EXPECT_TRUE(world.blocks.empty());
}

TEST_F(BlockEditorModelTest, UnsetServicesAnswerNothing) {
    Model model(BlockEditorServices{}, testing::sampleStoredBlock(), false);
    EXPECT_FALSE(model.isLocked());
    EXPECT_EQ(model.save(true), Model::Result::stay);
    EXPECT_TRUE(model.refused());
    model.unlock(nullptr);
    EXPECT_EQ(model.deleteBlock(), Model::Result::dismiss);
}

} // namespace
} // namespace halvenmoor
