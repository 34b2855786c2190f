/*
 * Checks the two operations that compare a stored block with an edited copy of it. merge returns
 * the stored block plus the list entries that only the edited one has, so an edit can add but not
 * take away; differ reports whether the websites, apps or categories are unequal in any way. The
 * tests build one stored block, copy it, change the copy and pass both in that order, which
 * matters because merge treats its two arguments differently.
 */
#include "HalvenmoorCore/model/BlockAdditions.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// The id is random on each call, so a test calls this once and copies the result to get two
// versions of the same block.
Block storedBlock() {
    Block block;
    block.id = Uuid::random();
    block.name = "Focus";
    block.icon = "block-study";
    block.websites = {{"a.com", false}, {"b.com", false}, {"open.a.com", true}};
    block.apps = {{"org.example.Chat", "Chat", "/apps/chat.desktop"}};
    block.presets = {PresetID::social};
    block.isEnabled = true;
    block.lock = BlockLock::timer(Date{1000});
    block.safeSearch = false;
    return block;
}

TEST(BlockAdditions, MergeKeepsTheStoredBlockAndAppendsOnlyWhatIsNew) {
    // The edit changes nearly every field, so anything merge wrongly takes from it shows up in the
    // comparison below.
    const Block stored = storedBlock();
    Block edited = stored;
    // Dropped before the lock engaged, renamed, options changed: none of it counts.
    edited.websites = {{"b.com", false}, {"c.com", false}, {"a.com", true}, {"d.com", false}};
    edited.apps = {{"org.example.Chat", "Renamed", std::nullopt}, {"org.example.Game", "Game", "/g.desktop"}};
    edited.presets = {PresetID::adult};
    edited.name = "Other";
    edited.icon = "block-games";
    edited.safeSearch = true;
    edited.isEnabled = false;
    edited.lock = BlockLock::none();

    const Block merged = BlockAdditions::merge(stored, edited);

    // Starting from the stored block states the rule: name, icon, lock, safe search and the
    // enabled flag stay as stored. Only the lists grow, with new websites after the stored ones in
    // the order of the edit.
    Block expected = stored;
    // "a.com" as an exception is new: the flag is part of a rule.
    expected.websites = {{"a.com", false}, {"b.com", false}, {"open.a.com", true},
                         {"c.com", false}, {"a.com", true},  {"d.com", false}};
    // Apps are matched by identifier alone, so the stored name and path survive the rename.
    expected.apps = {{"org.example.Chat", "Chat", "/apps/chat.desktop"},
                     {"org.example.Game", "Game", "/g.desktop"}};
    expected.presets = {PresetID::social, PresetID::adult};
    EXPECT_EQ(merged, expected);

    // Each rule of the edited block is held against the stored block only.
    edited.websites = {{"e.com", false}, {"a.com", false}, {"e.com", false}};
    // "a.com" is skipped as already stored, but "e.com" is appended twice: neither copy is in the
    // stored block, and the first isn't considered when the second is checked.
    expected.websites = {
        {"a.com", false}, {"b.com", false}, {"open.a.com", true}, {"e.com", false}, {"e.com", false}};
    EXPECT_EQ(BlockAdditions::merge(stored, edited).websites, expected.websites);
}

TEST(BlockAdditions, AnAppAlreadyStoredIsNotAddedAgain) {
    const Block stored = storedBlock();
    Block edited = stored;
    edited.apps.push_back({"org.example.Chat", "Chat again", std::nullopt});
    // The edit now holds the same identifier twice, and both entries match the stored app, so
    // nothing is added.
    EXPECT_EQ(BlockAdditions::merge(stored, edited), stored);
    // The app's identifier is compared exactly.
    edited.apps.push_back({"ORG.example.chat", "Chat", std::nullopt});
    // Of three edited apps only the one in other letter case is new, which makes one stored plus
    // one added.
    EXPECT_EQ(BlockAdditions::merge(stored, edited).apps.size(), 2u);
}

// Stricter than merge: a removal, a new order or a changed app path counts as a difference,
// although merge would add nothing for it.
TEST(BlockAdditions, DifferLooksAtTheListsOnly) {
    const Block stored = storedBlock();
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(Block&);
        bool differs;
    };
    const Case cases[] = {
        {"nothing", [](Block&) {}, false},
        {"name, icon and options",
         [](Block& b) {
             b.name = "x";
             b.icon = "y";
             b.safeSearch = true;
             b.openLimit = OpenLimit::standard();
         },
         false},
        {"a website added",
         [](Block& b) {
             b.websites.push_back({"z.com", false});
         },
         true},
        {"a website removed", [](Block& b) { b.websites.pop_back(); }, true},
        {"websites reordered", [](Block& b) { std::swap(b.websites[0], b.websites[1]); }, true},
        {"an exception flag", [](Block& b) { b.websites[0].isException = true; }, true},
        {"an app added",
         [](Block& b) {
             b.apps.push_back({"x", "X", std::nullopt});
         },
         true},
        {"an app's path", [](Block& b) { b.apps[0].path.reset(); }, true},
        {"a category added", [](Block& b) { b.presets.insert(PresetID::adult); }, true},
    };
    for (const auto& c : cases) {
        // A fresh copy per row keeps one row's change out of the next.
        Block edited = stored;
        c.change(edited);
        EXPECT_EQ(BlockAdditions::differ(stored, edited), c.differs) << c.what;
    }
}

} // namespace
} // namespace halvenmoor
