#include "HalvenmoorCore/support/FlatSet.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// Every key in one slot: each lookup walks past all the others.
struct OneSlot {
    std::size_t operator()(std::string_view) const { return 7; }
};

template <class Hash> void holdsEachKeyOnce(std::size_t expected) {
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        texts.push_back("site" + std::to_string(i) + ".example");
    }
    FlatSet<std::string_view, Hash> set(expected);
    for (const std::string& text : texts) {
        EXPECT_TRUE(set.insert(text)) << text;
    }
    for (const std::string& text : texts) {
        EXPECT_FALSE(set.insert(std::string(text))) << text;
        ASSERT_NE(set.find(text), nullptr) << text;
        EXPECT_EQ(set.find(text)->data(), text.data()) << "the first key given is the one held";
    }
    EXPECT_EQ(set.size(), texts.size());
    EXPECT_FALSE(set.contains("site300.example"));
    EXPECT_FALSE(set.contains(""));
    EXPECT_EQ(set.find("other.example"), nullptr);
}

TEST(FlatSetTest, HoldsEachKeyOnceWhetherItGrowsOrNot) {
    holdsEachKeyOnce<std::hash<std::string_view>>(0);
    holdsEachKeyOnce<std::hash<std::string_view>>(300);
    holdsEachKeyOnce<OneSlot>(0);
}

TEST(FlatSetTest, StartsEmpty) {
    const FlatSet<std::string_view> set;
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(""));
}

} // namespace
} // namespace halvenmoor
