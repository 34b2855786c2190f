#include "Halvenmoor/blocks/SiteListModel.h"

#include <gtest/gtest.h>

#include "tests/Halvenmoor/blocks/BlockEditorTestSupport.h"

namespace halvenmoor {
namespace {

using Keys = std::set<std::string>;
using Lines = std::vector<std::string>;
using Rules = std::vector<WebsiteRule>;
using Modes = SiteListModel::Modes;

// A block with both halves and the adult category, and one list over each half.
struct Lists {
    Block block;
    SiteDraft sitesDraft;
    SiteDraft exceptionsDraft;
    SiteListModel websites{block, sitesDraft, false};
    SiteListModel exceptions{block, exceptionsDraft, true};

    Lists() {
        block.id = Uuid::random();
        block.websites = {{"a.com", false}, {"keep.a.com", true}, {"b.com", false}, {"c.com", false}};
        block.presets = {PresetID::adult, PresetID::news};
    }
};

TEST(SiteListModel, RowsListTheAdultCategoryFirstOnTheWebsitesHalfOnly) {
    Lists lists;
    EXPECT_EQ(lists.websites.rows(), (Lines{"#adult", "a.com", "b.com", "c.com"}));
    EXPECT_EQ(lists.websites.patterns(), (Lines{"a.com", "b.com", "c.com"}));
    EXPECT_EQ(lists.exceptions.rows(), (Lines{"keep.a.com"}));
    lists.block.presets.erase(PresetID::adult);
    EXPECT_EQ(lists.websites.rows(), (Lines{"a.com", "b.com", "c.com"}));

    lists.block = Block();
    EXPECT_TRUE(lists.websites.rows().empty());
    EXPECT_FALSE(lists.websites.canSelect());
    EXPECT_FALSE(lists.websites.canRemoveSelected());
    EXPECT_FALSE(lists.websites.canExport());
    lists.block.presets.insert(PresetID::adult);
    EXPECT_EQ(lists.websites.rows(), (Lines{"#adult"}));
    EXPECT_TRUE(lists.websites.canSelect());
    // Export leaves the adult row out, so it has nothing to write.
    EXPECT_FALSE(lists.websites.canExport());
}

// What the view shows is compared in place with the rows as they are now.
TEST(SiteListModel, RowsAreComparedKeyByKeyWithWhetherTheyAreFixed) {
    Lists lists;
    using Shown = std::vector<std::pair<std::string, bool>>;
    const Shown shown{{"#adult", false}, {"a.com", false}, {"b.com", false}, {"c.com", false}};
    EXPECT_TRUE(lists.websites.rowsAre(shown));
    EXPECT_FALSE(lists.websites.rowsAre({}));
    EXPECT_FALSE(lists.websites.rowsAre(Shown(shown.begin(), shown.end() - 1)));
    Shown longer = shown;
    longer.emplace_back("d.com", false);
    EXPECT_FALSE(lists.websites.rowsAre(longer));
    EXPECT_TRUE(lists.exceptions.rowsAre({{"keep.a.com", false}}));

    lists.websites.setModes({false, {"b.com"}, true, true});
    EXPECT_FALSE(lists.websites.rowsAre(shown));
    EXPECT_TRUE(
        lists.websites.rowsAre({{"#adult", true}, {"a.com", false}, {"b.com", true}, {"c.com", false}}));

    lists.websites.setModes({});
    std::swap(lists.block.websites[0], lists.block.websites[2]);
    EXPECT_FALSE(lists.websites.rowsAre(shown));
    lists.block = Block();
    EXPECT_TRUE(lists.websites.rowsAre({}));
}

TEST(SiteListModel, RowTextDescribesEachKind) {
    EXPECT_EQ(SiteListModel::rowText("#adult"), QStringLiteral("All adult websites"));
    EXPECT_EQ(SiteListModel::rowText("a.com"), QStringLiteral("a.com"));
    EXPECT_EQ(SiteListModel::rowText("url:ads"), QStringLiteral("URLs containing “ads”"));
    // A stored pattern the reader can't read is listed under its raw text.
    EXPECT_EQ(SiteListModel::rowText("not a pattern!"), QStringLiteral("not a pattern!"));
}

TEST(SiteListModel, RemoveSkipsLockedRowsAndKeepsTheOtherHalf) {
    struct Case {
        const char* what;
        Modes modes;
        Keys keys;
        Rules rules;
        bool adultLeft;
        Keys selectionLeft;
    };
    const Rules all{{"a.com", false}, {"keep.a.com", true}, {"b.com", false}, {"c.com", false}};
    const Modes open;
    const Modes locked{false, {"a.com", "b.com"}, true, true};
    const Case cases[] = {
        // A key of the other half is dropped from the selection but not removed.
        {"no mode",
         open,
         {"#adult", "a.com", "c.com", "keep.a.com"},
         {{"keep.a.com", true}, {"b.com", false}},
         false,
         {}},
        {"fixed rows and adult stay, also selected",
         locked,
         {"#adult", "a.com", "b.com", "c.com"},
         {{"a.com", false}, {"keep.a.com", true}, {"b.com", false}},
         true,
         {"#adult", "a.com", "b.com"}},
        {"a key of the other half", open, {"keep.a.com"}, all, true, {}},
    };
    for (const auto& c : cases) {
        Lists lists;
        lists.websites.setModes(c.modes);
        lists.websites.setSelection(c.keys);
        lists.websites.removeSelected();
        EXPECT_EQ(lists.block.websites, c.rules) << c.what;
        EXPECT_EQ(lists.block.presets.count(PresetID::adult) != 0, c.adultLeft) << c.what;
        EXPECT_TRUE(lists.block.presets.count(PresetID::news) != 0) << c.what;
        EXPECT_EQ(lists.websites.selection(), c.selectionLeft) << c.what;
    }
}

TEST(SiteListModel, SelectAllThenRemoveOnALockedBlockLeavesTheStoredRows) {
    Lists lists;
    lists.websites.setModes({false, {"a.com", "b.com"}, true, true});
    lists.block.websites.push_back({"new.com", false}); // added since the editor opened
    lists.websites.selectAll();
    EXPECT_TRUE(lists.websites.canRemoveSelected());
    lists.websites.removeSelected();
    EXPECT_EQ(lists.websites.rows(), (Lines{"#adult", "a.com", "b.com"}));
    EXPECT_EQ(lists.websites.selection(), (Keys{"#adult", "a.com", "b.com"}));
    EXPECT_FALSE(lists.websites.canRemoveSelected());
    lists.websites.selectNone();
    EXPECT_TRUE(lists.websites.selection().empty());
}

TEST(SiteListModel, RemovingTheEditedRowEmptiesTheBox) {
    Lists lists;
    lists.websites.edit("b.com");
    EXPECT_TRUE(lists.websites.isEditing());
    EXPECT_EQ(lists.sitesDraft.text, "b.com");
    lists.websites.remove({"a.com"});
    EXPECT_TRUE(lists.websites.isEditing());
    lists.websites.remove({"b.com"});
    EXPECT_EQ(lists.sitesDraft, SiteDraft());
}

TEST(SiteListModel, EditAndTheMenusNeverTouchLockedOrAdultRows) {
    struct Case {
        const char* what;
        Modes modes;
        Keys selection;
        std::string clicked;
        std::optional<SiteListModel::Menu> menu;
    };
    const Modes open;
    const Modes locked{false, {"a.com"}, true, true};
    const Modes readOnly{true, {}, false, false};
    const Case cases[] = {
        {"one row", open, {}, "b.com", SiteListModel::Menu{{"b.com"}, true, true}},
        {"clicked outside the selection",
         {},
         {"a.com", "c.com"},
         "b.com",
         SiteListModel::Menu{{"b.com"}, true, true}},
        {"clicked inside the selection",
         {},
         {"a.com", "c.com"},
         "c.com",
         SiteListModel::Menu{{"a.com", "c.com"}, false, true}},
        {"adult row", open, {}, "#adult", SiteListModel::Menu{{"#adult"}, false, true}},
        {"fixed adult row", locked, {}, "#adult", SiteListModel::Menu{{"#adult"}, false, false}},
        {"locked row", locked, {}, "a.com", SiteListModel::Menu{{"a.com"}, false, false}},
        {"locked and open rows",
         locked,
         {"a.com", "b.com"},
         "a.com",
         SiteListModel::Menu{{"a.com", "b.com"}, false, true}},
        {"read-only", readOnly, {}, "b.com", std::nullopt},
    };
    for (const auto& c : cases) {
        Lists lists;
        lists.websites.setModes(c.modes);
        lists.websites.setSelection(c.selection);
        EXPECT_EQ(lists.websites.menu(c.clicked), c.menu) << c.what;
        // A double-click edits exactly when the menu would offer Edit for the row alone.
        const bool editable =
            c.clicked != "#adult" && !c.modes.readOnly && c.modes.fixed.count(c.clicked) == 0;
        lists.websites.primaryAction({c.clicked});
        EXPECT_EQ(lists.sitesDraft.editing, editable ? std::optional<std::string>(c.clicked) : std::nullopt)
            << c.what;
    }
}

TEST(SiteListModel, ReadOnlyChangesNothing) {
    Lists lists;
    lists.exceptions.setModes({true, {}, false, false});
    const Block before = lists.block;
    lists.exceptions.selectAll();
    lists.exceptions.removeSelected();
    lists.exceptions.primaryAction({"keep.a.com"});
    EXPECT_EQ(lists.block, before);
    EXPECT_EQ(lists.exceptionsDraft, SiteDraft());
}

TEST(SiteListModel, CommitEndsAnEditOnAnEmptyBox) {
    Lists lists;
    EXPECT_FALSE(lists.websites.canCommit());
    lists.websites.setText("   ");
    EXPECT_FALSE(lists.websites.canCommit());
    lists.websites.edit("b.com");
    lists.websites.setText("");
    lists.websites.commit();
    EXPECT_FALSE(lists.websites.isEditing());
    EXPECT_EQ(lists.websites.patterns(), (Lines{"a.com", "b.com", "c.com"}));

    lists.websites.edit("b.com");
    lists.websites.setText("d.com");
    lists.websites.commit();
    EXPECT_EQ(lists.websites.patterns(), (Lines{"a.com", "d.com", "c.com"}));
    lists.exceptions.setText("open.d.com");
    lists.exceptions.commit();
    EXPECT_EQ(lists.block.websites.back(), (WebsiteRule{"open.d.com", true}));
}

TEST(SiteListModel, AddReportsTheOutcomeAndKeepsTheBoxText) {
    Lists lists;
    lists.websites.setText("typed");
    lists.websites.add({"x.com", "a.com", "not an address"});
    EXPECT_EQ(lists.websites.patterns(), (Lines{"a.com", "b.com", "c.com", "x.com"}));
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::notAddress("not an address"));
    EXPECT_TRUE(lists.sitesDraft.isProblem);
    EXPECT_EQ(lists.sitesDraft.text, "typed");
    lists.websites.add({"y.com", "a.com"});
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::added(1, 1));
    EXPECT_FALSE(lists.sitesDraft.isProblem);
}

// Pasting, importing, copying or typing entries that would take the blocks
// past their limits is refused whole: the list and the box stay as they were
// and the box says which limit and how much room is left.
TEST(SiteListModel, AnAdditionPastTheBlocksLimitsIsRefusedWhole) {
    Lists lists;
    const BlocksOverflow full{BlocksOverflow::Limit::sites, 400'000, 1};
    // Room for one more site than the block holds now.
    lists.websites.setOverflow([&](const Block& block) -> std::optional<BlocksOverflow> {
        return block.websites.size() > 5 ? std::optional(full) : std::nullopt;
    });
    const Rules before = lists.block.websites;

    lists.websites.setText("typed");
    lists.websites.add({"x.com", "y.com"});
    EXPECT_EQ(lists.block.websites, before);
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::overLimit(full));
    EXPECT_TRUE(lists.sitesDraft.isProblem);
    EXPECT_EQ(lists.sitesDraft.text, "typed");

    lists.websites.importFile(std::string("x.com\ny.com\n"));
    EXPECT_EQ(lists.block.websites, before);
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::overLimit(full));

    lists.websites.setText("x.com y.com");
    lists.websites.commit();
    EXPECT_EQ(lists.block.websites, before);
    EXPECT_EQ(lists.sitesDraft.text, "x.com y.com") << "what was typed stays to be cut down";

    // An edit that would pass the limit (its text grows the file) keeps the
    // entry as it was and the box as typed.
    lists.websites.setOverflow([&](const Block& block) -> std::optional<BlocksOverflow> {
        const bool longer = std::any_of(block.websites.begin(), block.websites.end(),
                                        [](const WebsiteRule& rule) { return rule.pattern.size() > 10; });
        return longer ? std::optional(full) : std::nullopt;
    });
    lists.websites.edit("b.com");
    lists.websites.setText("much-longer-name.com");
    lists.websites.commit();
    EXPECT_EQ(lists.block.websites, before);
    EXPECT_EQ(lists.sitesDraft.text, "much-longer-name.com");
    EXPECT_EQ(lists.sitesDraft.editing, "b.com");

    // The edit, cut down to what fits, goes through.
    lists.websites.setText("z.com");
    lists.websites.commit();
    EXPECT_EQ(lists.websites.patterns(), (Lines{"a.com", "z.com", "c.com"}));
    EXPECT_FALSE(lists.sitesDraft.isProblem);
}

TEST(SiteListModel, TheImportMenuOffersWhatTheHalfAndLockAllow) {
    Lists lists;
    EXPECT_TRUE(lists.websites.offersAdult());
    EXPECT_TRUE(lists.websites.offersEverything());
    EXPECT_FALSE(lists.exceptions.offersAdult());
    EXPECT_FALSE(lists.exceptions.offersEverything());
    lists.websites.setModes({false, {}, false, true});
    EXPECT_TRUE(lists.websites.offersAdult());
    EXPECT_FALSE(lists.websites.offersEverything());

    lists.block.presets.clear();
    lists.websites.addAdult();
    lists.websites.addAdult();
    EXPECT_EQ(lists.block.presets, (std::set<PresetID>{PresetID::adult}));
    lists.websites.addEverything();
    EXPECT_EQ(lists.block.websites.back(), (WebsiteRule{"*", false}));
}

TEST(SiteListModel, CopyListsOtherBlocksWithRulesOfTheKind) {
    Lists lists;
    Block onlySites;
    onlySites.id = Uuid::random();
    onlySites.websites = {{"a.com", false}, {"z.com", false}};
    Block onlyExceptions;
    onlyExceptions.id = Uuid::random();
    onlyExceptions.websites = {{"open.z.com", true}};
    Block empty;
    empty.id = Uuid::random();
    const std::vector<Block> saved{lists.block, onlySites, empty, onlyExceptions};

    auto ids = [](const std::vector<Block>& blocks) {
        std::vector<Uuid> result;
        for (const auto& block : blocks) {
            result.push_back(block.id);
        }
        return result;
    };
    EXPECT_EQ(ids(lists.websites.copySources(saved, false)), (std::vector<Uuid>{onlySites.id}));
    EXPECT_EQ(ids(lists.websites.copySources(saved, true)), (std::vector<Uuid>{onlyExceptions.id}));
    EXPECT_TRUE(lists.websites.copySources({lists.block, empty}, false).empty());

    // Another block's exceptions land in this half as websites.
    lists.websites.copy(onlyExceptions, true);
    EXPECT_EQ(lists.block.websites.back(), (WebsiteRule{"open.z.com", false}));
    lists.websites.copy(onlySites, false);
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::added(1, 1));
    lists.websites.copy(onlySites, false);
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::added(0, 2));
}

TEST(SiteListModel, ThePromptAddsItsLineThroughTheCore) {
    Lists lists;
    lists.websites.setAsk(SiteListModel::Ask::url);
    lists.websites.word = "ads";
    lists.websites.confirmPrompt();
    EXPECT_EQ(lists.block.websites.back(), (WebsiteRule{"url:ads", false}));
    EXPECT_EQ(SiteListModel::rowText(lists.block.websites.back().pattern),
              QStringLiteral("URLs containing “ads”"));
    EXPECT_EQ(lists.websites.word, "");
    EXPECT_FALSE(lists.websites.ask());

    // A one-letter word comes back as the core's refusal.
    lists.websites.setAsk(SiteListModel::Ask::search);
    lists.websites.word = "a";
    lists.websites.confirmPrompt();
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::shortWord());
    EXPECT_TRUE(lists.sitesDraft.isProblem);

    lists.websites.setAsk(SiteListModel::Ask::search);
    lists.websites.word = "cats";
    lists.websites.cancelPrompt();
    EXPECT_EQ(lists.websites.word, "");
    EXPECT_FALSE(lists.websites.ask());
}

TEST(SiteListModel, FilesInAndOut) {
    Lists lists;
    lists.websites.importFile(std::nullopt);
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::unreadableFile());
    EXPECT_TRUE(lists.sitesDraft.isProblem);
    lists.websites.importFile(std::string("x.com\r\n# mine\r\ny.com\r\nbad one\r\n"));
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::imported(2, 0, 1));
    EXPECT_EQ(lists.websites.exportContent(), "a.com\nb.com\nc.com\nx.com\ny.com\n");
    EXPECT_EQ(lists.exceptions.exportContent(), "keep.a.com\n");
    lists.websites.exportFailed();
    EXPECT_EQ(lists.sitesDraft.message, SiteMessage::unsavedFile());
    EXPECT_TRUE(lists.sitesDraft.isProblem);
}

} // namespace
} // namespace halvenmoor
