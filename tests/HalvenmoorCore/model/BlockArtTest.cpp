/*
 * Checks how a block's icon text is turned into one of the fixed pictures, and back into text.
 * There are two ways in: a lenient lookup that accepts several names per picture and falls back to
 * the lock, and a strict one that takes only the raw name and otherwise gives nothing.
 */
#include "HalvenmoorCore/model/BlockArt.h"

#include <string>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// Matching is exact, so "Block-Study" falls back to the lock just as "star" does.
TEST(BlockArtTest, IconTextsMapToTheirPicture) {
    struct Case {
        std::string icon;
        BlockArt art;
    };
    const Case cases[] = {
        {"block-study", BlockArt::study},
        {"book", BlockArt::study},
        {"block-default", BlockArt::lock},
        {"lock", BlockArt::lock},
        {"star", BlockArt::lock},
        {"", BlockArt::lock},
        {"Block-Study", BlockArt::lock},
        {"brain", BlockArt::deepWork},
        {"target", BlockArt::deepWork},
        {"bolt", BlockArt::deepWork},
        {"hourglass", BlockArt::deepWork},
        {"bubble.left.and.bubble.right", BlockArt::noSocial},
        {"magnifyingglass", BlockArt::safeSearch},
        {"eye.slash", BlockArt::adult},
        {"moon", BlockArt::night},
        {"block-night", BlockArt::night},
        {"block-location", BlockArt::location},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blockArtFromIcon(c.icon), c.art) << c.icon;
    }
}

TEST(BlockArtTest, RawNamesAreExactAndRoundTrip) {
    EXPECT_EQ(rawValue(BlockArt::lock), "block-default");
    // "lock" and "book" do give a picture in the lenient lookup, but they aren't raw names.
    EXPECT_FALSE(blockArtFromRaw("lock"));
    EXPECT_FALSE(blockArtFromRaw("book"));
    // Runs over the full list so that a picture whose raw name the lenient lookup doesn't know is
    // caught: it would come back as the lock.
    for (const BlockArt art : allBlockArts) {
        EXPECT_EQ(blockArtFromRaw(rawValue(art)), art);
        EXPECT_EQ(blockArtFromIcon(rawValue(art)), art);
        EXPECT_FALSE(titleKey(art).empty());
    }
    EXPECT_EQ(titleKey(BlockArt::shopping), "Shopping bag");
    EXPECT_EQ(titleKey(BlockArt::location), "Map pin");
}

} // namespace
} // namespace halvenmoor
