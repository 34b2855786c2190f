#include "HalvenmoorCore/support/Text.h"

#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    WordScanner scanner(text);
    while (auto word = scanner.next()) {
        words.emplace_back(*word);
    }
    return words;
}

TEST(Text, LowerCasesFullyWithoutLanguageRules) {
    EXPECT_EQ(lowercased("HeLLo WORLD 123"), "hello world 123");
    EXPECT_EQ(lowercased("ÉCOLE ÜBER"), "école über");
    // The root locale: a dotted capital I keeps its dot as a combining mark,
    // and a plain I becomes a plain i (no Turkish rule).
    EXPECT_EQ(lowercased("\u0130I"), "i\u0307i");
    EXPECT_EQ(lowercased("ΣΟΦΟΣ"), "σοφος");
    // Ill-formed bytes pass through.
    EXPECT_EQ(lowercased("A\xff"
                         "B"),
              "a\xff"
              "b");
}

TEST(Text, TrimsWhiteSpaceScalarsOnly) {
    EXPECT_EQ(trimmedWhitespace(" \t\r\n example \u00a0\u3000"), "example");
    EXPECT_EQ(trimmedWhitespace("\u2028a b\u2029"), "a b");
    EXPECT_EQ(trimmedWhitespace("   "), "");
    EXPECT_EQ(trimmedWhitespace("\u200bx"), "\u200bx"); // zero width space is not White_Space
}

// The ASCII test stands in for the Unicode property on every byte below 0x80.
TEST(Text, TellsASCIIWhiteSpaceAsTheUnicodePropertyDoes) {
    for (int byte = 0; byte < 0x80; ++byte) {
        const char c = static_cast<char>(byte);
        const std::string character(1, c);
        const bool property = trimmedWhitespace(character).empty();
        EXPECT_EQ(isASCIIWhitespace(c), property) << int(c);
        EXPECT_EQ(isWhitespace(character), property) << int(c);
    }
    EXPECT_TRUE(isWhitespace("\r\n"));
    EXPECT_TRUE(isWhitespace("\u00a0"));
    EXPECT_TRUE(isWhitespace("\u3000"));
    EXPECT_FALSE(isWhitespace("\u200b"));
}

TEST(Text, TrimsTheScalarsAskedForAndStopsAtIllFormedBytes) {
    const auto dashes = [](char32_t scalar) { return scalar == '-' || scalar == U'\u2014'; };
    EXPECT_EQ(trimmedScalars("-\u2014 a-b \u2014-", dashes), " a-b ");
    EXPECT_EQ(trimmedScalars("--", dashes), "");
    EXPECT_EQ(trimmedScalars("-\xff-x-\xff-", dashes), "\xff-x-\xff");
}

TEST(Text, CountsGraphemeClusters) {
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("ab"), 2u);
    EXPECT_EQ(characterCount("\r\n"), 1u);
    EXPECT_EQ(characterCount("e\u0301"), 1u);                  // e with a combining acute
    EXPECT_EQ(characterCount("\U0001F1EB\U0001F1F7"), 1u);     // a flag: two regional indicators
    EXPECT_EQ(characterCount("\u0628\u0650\u0633\u0652"), 2u); // Arabic letters with their vowel marks
    EXPECT_EQ(characterCount("abcdef", 2), 2u);
}

// Cut between characters, never inside one, and only when too long.
TEST(Text, ShortensALongTextToItsFirstCharacters) {
    EXPECT_EQ(shortenedText("abc", 3), "abc");
    EXPECT_EQ(shortenedText("abcd", 3), "abc\u2026");
    EXPECT_EQ(shortenedText("e\u0301e\u0301", 2), "e\u0301e\u0301");
    EXPECT_EQ(shortenedText("e\u0301e\u0301e", 2), "e\u0301e\u0301\u2026");
    EXPECT_EQ(shortenedText("\u0628\u0650\u0633\u0652x", 1), "\u0628\u0650\u2026");
    EXPECT_EQ(shortenedText("", 0), "");
}

TEST(Text, SplitsWordsAtEverythingButLettersAndNumbers) {
    EXPECT_EQ(wordsOf("sex-video"), (std::vector<std::string>{"sex", "video"}));
    EXPECT_EQ(wordsOf("  free,games!! 2024 "), (std::vector<std::string>{"free", "games", "2024"}));
    EXPECT_EQ(wordsOf("café au lait"), (std::vector<std::string>{"café", "au", "lait"}));
    EXPECT_EQ(wordsOf("cafe\u0301s"), (std::vector<std::string>{"cafe\u0301s"}));
    EXPECT_EQ(wordsOf("\u062a\u0631\u0643 \u0625\u062f\u0645\u0627\u0646"),
              (std::vector<std::string>{"\u062a\u0631\u0643", "\u0625\u062f\u0645\u0627\u0646"}));
    EXPECT_EQ(wordsOf("!!"), std::vector<std::string>{});
    EXPECT_EQ(wordsOf("x\xff"
                      "y"),
              (std::vector<std::string>{"x", "y"}));
}

TEST(Text, TrimsASCIIBytesOnly) {
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {" \t a b \t", " \t", "a b"},
        {"\n a \r", " \t", "\n a \r"},
        {"\n a \r", " \t\r\n", "a"},
        {" \t ", " \t", ""},
        {"", " \t", ""},
        {"\u00A0a\u00A0", " \t", "\u00A0a\u00A0"},
    };
    for (const auto& [text, characters, expected] : cases) {
        EXPECT_EQ(trimmedASCII(text, characters), expected) << text;
    }
    EXPECT_EQ(trimmedASCII("\t x \n"), "x \n");
}

TEST(Text, ComparesIgnoringCaseAndComposition) {
    EXPECT_TRUE(sameIgnoringCase("Work", "wORK"));
    EXPECT_TRUE(sameIgnoringCase("Caf\u00E9", "CAFE\u0301"));
    EXPECT_TRUE(sameIgnoringCase("Stra\u00DFe", "STRASSE"));
    EXPECT_FALSE(sameIgnoringCase("Work", "Work "));
    EXPECT_FALSE(sameIgnoringCase("cafe", "caf\u00E9"));
}

TEST(Text, NormalizesToComposedForms) {
    EXPECT_EQ(normalizedNFC("e\u0301te\u0301"), "\u00e9t\u00e9");
    EXPECT_EQ(normalizedNFC("\u00e9"), "\u00e9");
    EXPECT_EQ(normalizedNFC("plain"), "plain");
    EXPECT_EQ(normalizedNFC("bad\xff"), "bad\xff");
}

TEST(Text, TellsLettersFromNumbersAndMarks) {
    EXPECT_TRUE(isLetter("a"));
    EXPECT_TRUE(isLetter("e\u0301"));
    EXPECT_TRUE(isLetter("\u0628"));
    EXPECT_FALSE(isLetter("7"));
    EXPECT_FALSE(isLetter("_"));
    EXPECT_FALSE(isLetter(""));
    EXPECT_FALSE(isLetter("\xFF"));
}

TEST(Text, ReadsHexDigitsOfEitherCase) {
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('a'), 10);
    EXPECT_EQ(hexDigitValue('F'), 15);
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\xC3'}) {
        EXPECT_EQ(hexDigitValue(c), -1) << c;
    }
}

TEST(Text, RepairsIllFormedUTF8) {
    EXPECT_TRUE(isValidUTF8("plain é"));
    EXPECT_FALSE(isValidUTF8("a\xc3("));
    EXPECT_EQ(repairedUTF8("a\xc3(b"), "a\uFFFD(b");
    EXPECT_TRUE(isValidUTF8(repairedUTF8("\xed\xa0\x80\xf4\x90\x80\x80")));
}

TEST(Text, NestedScannersOnOneThreadAndScannersOnManyThreads) {
    // A scanner made while another is walking on the same thread must not
    // disturb the first one.
    CharacterScanner outer("é1é2");
    ASSERT_EQ(outer.next(), "é");
    {
        CharacterScanner inner("ü\r\nü");
        EXPECT_EQ(inner.next(), "ü");
        EXPECT_EQ(inner.next(), "\r\n");
    }
    EXPECT_EQ(outer.next(), "1");
    EXPECT_EQ(outer.next(), "é");

    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &good] {
            for (int i = 0; i < 200; ++i) {
                good[t] += characterCount("e\u0301\u0628\u0650x") == 3 ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(good, std::vector<int>(4, 200));
}

} // namespace
} // namespace halvenmoor
