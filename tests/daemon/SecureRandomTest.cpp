#include "daemon/SecureRandom.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Crypto.h"

namespace halvenmoor {
namespace {

// Hands out the given bytes again and again.
SecureRandom::ByteSource repeating(std::vector<std::uint8_t> pattern) {
    return [pattern](std::span<std::uint8_t> out) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = pattern[i % pattern.size()];
        }
    };
}

std::size_t countOf(const std::string& text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

TEST(SecureRandom, AlphabetHasNoLookAlikes) {
    const std::string& alphabet = SecureRandom::alphabet();
    EXPECT_EQ(alphabet.size(), 55u);
    for (const char c : std::string("IOilo01")) {
        EXPECT_EQ(alphabet.find(c), std::string::npos) << c;
    }
}

TEST(SecureRandom, CharacterCountsAreClamped) {
    SecureRandom random;
    const std::vector<std::pair<std::int64_t, std::size_t>> cases{
        {0, 16}, {-3, 16}, {16, 16}, {200, 200}, {1000, 512}};
    for (const auto& [count, length] : cases) {
        const std::string text = random.make(ChallengeStyle::characters, count);
        EXPECT_EQ(text.size(), length) << count;
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
            return SecureRandom::alphabet().find(c) != std::string::npos;
        }));
    }
    EXPECT_NE(random.make(ChallengeStyle::characters, 128), random.make(ChallengeStyle::characters, 128));
}

TEST(SecureRandom, WordCountsAreClampedAndEmptyListFallsBackToCharacters) {
    const std::vector<std::string> words{"amber", "birch", "cedar"};
    SecureRandom random(nullptr, &words);
    EXPECT_EQ(countOf(random.make(ChallengeStyle::words, 1), ' '), 2u);
    EXPECT_EQ(countOf(random.make(ChallengeStyle::words, 60), ' '), 49u);

    const std::vector<std::string> none;
    SecureRandom fallback(nullptr, &none);
    const std::string text = fallback.make(ChallengeStyle::words, 3);
    EXPECT_EQ(text.size(), 15u);
    EXPECT_EQ(countOf(text, ' '), 0u);
    EXPECT_EQ(fallback.make(ChallengeStyle::words, 80).size(), 250u);
}

TEST(SecureRandom, BytesSelectByLittleEndianModulo) {
    const std::vector<std::uint8_t> bytes{0xFF, 0xFF, 0x37, 0x00, 0x01, 0x00};
    EXPECT_EQ(SecureRandom::indicesFromBytes(bytes, 55), (std::vector<std::size_t>{30, 0, 1}));
    EXPECT_EQ(SecureRandom(repeating({0xFF, 0xFF})).make(ChallengeStyle::characters, 16),
              std::string(16, 'g'));
    EXPECT_EQ(SecureRandom(repeating({0x37, 0x00})).make(ChallengeStyle::characters, 16),
              std::string(16, 'A'));
    const std::vector<std::string> words{"amber", "birch", "cedar"};
    EXPECT_EQ(SecureRandom(repeating({0x04, 0x00}), &words).make(ChallengeStyle::words, 3),
              "birch birch birch");
    EXPECT_TRUE(SecureRandom().pick(0, words).empty());
}

// A failing source must never yield the all-"A" text a zero-filled buffer
// would give.
TEST(SecureRandom, FailingSourceThrows) {
    SecureRandom random([](std::span<std::uint8_t>) { throw RandomSourceError(); });
    EXPECT_THROW(random.make(ChallengeStyle::characters, 128), RandomSourceError);
    EXPECT_THROW(random.make(ChallengeStyle::words, 5), RandomSourceError);
}

} // namespace
} // namespace halvenmoor
