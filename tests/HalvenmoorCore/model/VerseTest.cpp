#include "HalvenmoorCore/model/Verse.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {
namespace {

std::vector<Verse> fiveVerses() {
    std::vector<Verse> list;
    for (int i = 0; i < 5; ++i) {
        const auto n = std::to_string(i);
        list.push_back(Verse{"arabic " + n, "transliteration " + n, "english " + n, "source " + n});
    }
    return list;
}

TEST(VersesTest, RotatesEveryFiveMinutesAndWraps) {
    const auto list = fiveVerses();
    struct Case {
        std::int64_t minute;
        std::size_t index;
    };
    constexpr std::int64_t minMinute = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t maxMinute = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {0, 0},
        {4, 0},
        {5, 1},
        {9, 1},
        {24, 4},
        {25, 0},
        {29, 0},
        {30, 1},
        // Negative counts never happen here, but must not fail: they wrap too.
        {-1, 0},
        {-5, 4},
        {-6, 4},
        {-25, 0},
        // minMinute / 5 is -1844674407370955161, which is 4 modulo 5.
        {minMinute, 4},
        // maxMinute / 5 is 1844674407370955161, which is 1 modulo 5.
        {maxMinute, 1},
    };
    for (const auto& c : cases) {
        const auto verse = Verses::verse(c.minute, list);
        ASSERT_TRUE(verse.has_value()) << c.minute;
        EXPECT_EQ(*verse, list[c.index]) << c.minute;
    }
}

TEST(VersesTest, EmptyListGivesNoVerse) {
    for (const std::int64_t minute :
         {std::int64_t{0}, std::int64_t{7}, std::int64_t{-3}, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_FALSE(Verses::verse(minute, {}).has_value()) << minute;
    }
}

TEST(VersesTest, ParseRefusesTheWholeFileForOneBadVerse) {
    const char* good = R"({"arabic":"a","transliteration":"t","english":"e","source":"s","extra":1})";
    EXPECT_EQ(Verses::parse(std::string("[") + good + "]"), (std::vector<Verse>{{"a", "t", "e", "s"}}));

    const std::string empty[] = {
        "[]",
        R"([{"arabic":"a","transliteration":"t","english":"e"}])", // no source
        std::string("[") + good + R"(,{"arabic":"a","transliteration":"t","english":"e","source":null}])",
        std::string("[") + good + R"(,{"arabic":"a","transliteration":"t","english":"e","source":3}])",
        std::string("[") + good + ",7]",
        good, // an object, not an array
        "[",  // not JSON
        "",
    };
    for (const auto& bytes : empty) {
        EXPECT_TRUE(Verses::parse(bytes).empty()) << bytes;
    }
}

TEST(VersesTest, AllIsTheInstalledResourceReadOnce) {
    const auto& first = Verses::all();
    EXPECT_EQ(&first, &Verses::all());
    const auto bytes = readResource("verses.json");
    EXPECT_EQ(first, bytes ? Verses::parse(*bytes) : std::vector<Verse>{});
    // The installed rotation starts over after its last verse.
    if (!first.empty()) {
        const auto turn = static_cast<std::int64_t>(first.size()) * 5;
        EXPECT_EQ(Verses::verse(turn + 4), first.front());
        EXPECT_EQ(Verses::verse(turn - 1), first.back());
    }
}

TEST(VerseTest, JsonRoundTripsAndRequiresEveryKey) {
    const Verse verse{"a", "t", "e", "s"};
    const auto json = toJson(verse, JsonCodec::reference());
    EXPECT_EQ(writeJson(json), R"({"arabic":"a","transliteration":"t","english":"e","source":"s"})");
    EXPECT_EQ(decode<Verse>(json, JsonCodec::reference()), verse);

    for (const char* key : {"arabic", "transliteration", "english", "source"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<Verse>(missing, JsonCodec::reference()), JsonError) << key;
        auto wrong = json;
        wrong[key] = 1;
        EXPECT_THROW(decode<Verse>(wrong, JsonCodec::reference()), JsonError) << key;
    }
    EXPECT_THROW(decode<Verse>(Json::array(), JsonCodec::reference()), JsonError);
}

} // namespace
} // namespace halvenmoor
