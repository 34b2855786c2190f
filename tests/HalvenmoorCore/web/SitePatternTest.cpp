#include "HalvenmoorCore/web/SitePattern.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Kind = SitePattern::Kind;

WebAddress addressOf(std::string_view text) {
    auto reading = WebAddress::read(text);
    EXPECT_TRUE(reading.isWeb()) << text;
    return reading.address() ? *reading.address() : WebAddress{};
}

TEST(SitePattern, ReadsTypedTextToItsCanonicalForm) {
    // Typed text and the canonical text it is stored under; none when it
    // can't be read.
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"  *  ", "*"},
        {"*.*", "*"},
        {"*x", std::nullopt},
        {"*.example.org/*x", std::nullopt},
        {"SEARCH:  Free   Games ", "search:free games"},
        {"search:a", std::nullopt},
        {"search:", std::nullopt},
        {"search:e\u0301", std::nullopt}, // one character of two scalars
        {"search:\u00e9\u00e9", "search:\u00e9\u00e9"},
        {"search:\tfree\nfun\r\n", "search:free fun"},
        {"word:!!", std::nullopt},
        {"word:  Free  Games", "word:free games"},
        {"search_word:free games", "word:free games"},
        {"url:Foo%20Bar", "url:foo%20bar"},
        {"url: a", std::nullopt},
        // A piece that begins with a combining mark fuses with the space
        // before it; the stored text is settled so that it reads back.
        {"url:ab\r\u07f2cd", "url:ab cd"},
        {"word:f \n\u07f2", std::nullopt},
        {"url:\rrch=q\r\r\rwor\r\rwo\r\u07f2e\r\r", "url:rch=q wor wo e"},
        {"*.XXX", "*.xxx"},
        {"*.co.uk", "co.uk"},
        {"*.example.org", "example.org"},
        {"*.x1", std::nullopt}, // a digit: not an ending, and no host
        {"*.é", std::nullopt},  // not ASCII letters, and no dot for a host
        {"*.é.org", "xn--9ca.org"},
        {"ftp://Example.org/News/?page=2", "example.org/news"},
        {"example.org/", "example.org"},
        {"example.org/*", "example.org"},
        {"example.org/a//b/*", "example.org/a/b"},
        {"example.org/a*", std::nullopt},
        {"example.org/#frag/x", "example.org"},
        {"example.org:8080/docs", "example.org/docs"},
        {"localhost:3000", "localhost"},
        {"user@example.org", std::nullopt},
        {"example", std::nullopt},
        {"www.example.org/x", "example.org/x"},
        {"www.org", "www.org"},
        {"Bücher.example/Büro", "xn--bcher-kva.example/büro"},
    };
    for (const auto& [typed, canonical] : cases) {
        auto pattern = SitePattern::read(typed);
        if (!canonical) {
            EXPECT_FALSE(pattern) << typed << " read as " << pattern->canonical();
            continue;
        }
        ASSERT_TRUE(pattern) << typed;
        EXPECT_EQ(pattern->canonical(), *canonical) << typed;
        // What is stored reads back as the same pattern.
        EXPECT_EQ(SitePattern::read(pattern->canonical()), pattern) << typed;
    }
}

// ASCII text is read a run of bytes at a time, other text a character at a
// time. A piece of other text added at the end takes the same entry through
// the character walk: the two readings must differ by that piece alone.
TEST(SitePattern, ReadsASCIIAsTheCharacterWalkDoes) {
    std::vector<std::string> cases{
        "url:Foo%20Bar",
        "URL:  a \t b\n\nc\r\nd\re\v\ff ",
        "url:%E2%82%AC%zz/Path?Q=1#Frag",
        "url:a\x1c\x1d\x1e\x1f\x7f\x01b",
        "url:\r\n\r\n",
        "url:a",
        "SEARCH: Free\t\tGames ",
        "word:Free \r\n GAMES",
        "search_word:a-b  c",
        "word:!!",
        "search:" + std::string(3993, 'x'),
        "url:" + std::string(1998, 'a') + " \t\r\n " + std::string(1998, 'B'),
    };
    // Every byte of ASCII between two letters.
    for (int byte = 0; byte < 0x80; ++byte) {
        const char c = static_cast<char>(byte);
        cases.push_back(std::string("url:a") + c + "b");
        cases.push_back(std::string("word:a") + c + "b");
    }
    for (const std::string& typed : cases) {
        const auto ascii = SitePattern::read(typed);
        const auto walked = SitePattern::read(typed + " \u00c9t\u00e9");
        ASSERT_TRUE(walked) << typed;
        if (!ascii) {
            // Too short, or no word, until the added piece.
            const auto kind = walked->kind();
            EXPECT_TRUE(kind == Kind::url || kind == Kind::searchWord || kind == Kind::search) << typed;
            continue;
        }
        EXPECT_EQ(walked->kind(), ascii->kind()) << typed;
        EXPECT_EQ(walked->canonical(), ascii->canonical() + " \u00e9t\u00e9") << typed;
    }
}

// Hosts in ASCII skip the international conversion; one typed in another
// script, in capitals or with a trailing dot reads as the same host.
TEST(SitePattern, ReadsAHostAlikeInEveryForm) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"xn--bcher-kva.example", "B\u00dcCHER.example"},
        {"xn--bcher-kva.example", "b\u00fccher.example."},
        {"xn--bcher-kva.example/b\u00fcro", "https://B\u00fccher.Example/B\u00dcRO"},
        {"example.org", "EXAMPLE.ORG."},
        {"example.org", "\u3000example.org\u00a0"},
        {"example.org/a%20b", "Example.org/A%20B"},
        {"xn--fa-hia.de", "FA\u00df.de"},
    };
    for (const auto& [ascii, other] : cases) {
        const auto fromASCII = SitePattern::read(ascii);
        const auto fromOther = SitePattern::read(other);
        ASSERT_TRUE(fromASCII) << ascii;
        ASSERT_TRUE(fromOther) << other;
        EXPECT_EQ(*fromOther, *fromASCII) << other;
    }
}

TEST(SitePattern, OnlyTheFirstWwwGoes) {
    auto pattern = SitePattern::read("WWW.www.example.org/x");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->canonical(), "www.example.org/x");
}

TEST(SitePattern, ReadsEachCase) {
    EXPECT_EQ(SitePattern::read("*"), SitePattern::everything());
    EXPECT_EQ(SitePattern::read("*.XXX"), SitePattern::ending("xxx"));
    EXPECT_EQ(SitePattern::read("search:Free"), SitePattern::search("free"));
    EXPECT_EQ(SitePattern::read("word:Free"), SitePattern::searchWord("free"));
    EXPECT_EQ(SitePattern::read("url:free"), SitePattern::url("free"));
    EXPECT_EQ(SitePattern::read("Example.org"), SitePattern::host("example.org"));
    auto path = SitePattern::read("ftp://Example.org/News/?page=2");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->kind(), Kind::path);
    EXPECT_EQ(path->text(), "example.org");
    EXPECT_EQ(path->prefix(), "/news");
}

TEST(SitePattern, EqualityAndHashingFollowCaseAndPayload) {
    std::unordered_set<SitePattern> patterns{
        SitePattern::host("a.org"), SitePattern::ending("org"),       SitePattern::search("a.org"),
        SitePattern::url("a.org"),  SitePattern::path("a.org", "/x"), SitePattern::everything(),
        SitePattern::host("a.org"), SitePattern::searchWord("x y")};
    EXPECT_EQ(patterns.size(), 7u);
    EXPECT_NE(SitePattern::path("a.org", "/x"), SitePattern::path("a.org", "/y"));
    EXPECT_EQ(SitePattern::searchWord("free games"), *SitePattern::read("search_word:free   games"));
}

TEST(SitePattern, MatchesHostsAndPaths) {
    struct Case {
        std::string_view pattern;
        std::string_view address;
        bool matches;
    };
    const Case cases[] = {
        {"example.org", "https://example.org/", true},
        {"example.org", "https://a.b.example.org/x", true},
        {"example.org", "https://badexample.org/", false},
        {"example.org/news", "https://example.org/news", true},
        {"example.org/news", "https://m.example.org/News/Today", true},
        {"example.org/news", "https://example.org/newsletter", false},
        {"example.org/news", "https://badexample.org/news", false},
        {"example.org/news", "https://example.org/", false},
        {"example.org/news", "https://example.org/a/../news/./x", true},
        {"*.xxx", "https://a.xxx/", true},
        {"*.xxx", "https://b.a.xxx/", true},
        {"*.xxx", "https://xxx/", false},
        {"*.xxx", "https://a.xxx.org/", false},
        {"*", "https://anything.example/", true},
        {"url:foo bar", "https://example.org/foo%20bar", true}, // through the decoded text
        {"url:%20", "https://example.org/foo%20bar", true},
        {"url:example.org/foo", "https://EXAMPLE.org/FOO", true},
        {"url:zz", "https://example.org/%zz", true},
    };
    for (const Case& c : cases) {
        auto pattern = SitePattern::read(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->matches(addressOf(c.address)), c.matches) << c.pattern << " on " << c.address;
    }
}

TEST(SitePattern, MatchesSearchesAndSearchWords) {
    struct Case {
        std::string_view pattern;
        std::string_view search;
        bool matches;
    };
    const Case cases[] = {
        {"search:free", "freedom", true},
        {"word:free", "freedom", false},
        {"word:free games", "best free games online", true},
        {"word:free games", "free online games", false},
        {"word:free games", "free-games!", true},
        {"word:free games", "quit free games", false},  // a recovery word the pattern lacks
        {"word:quit games", "how to quit games", true}, // ... that the pattern names itself
        {"word:free games", "free", false},
        {"word:توبة", "توبة", true},
        {"word:games", "ادمان games", false},
        {"search:free games", "free  games", false}, // a plain substring test
        {"search:free games", "Free Games", true},   // searches are lower-cased
    };
    for (const Case& c : cases) {
        auto pattern = SitePattern::read(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        std::string address = "https://www.google.com/search?q=" + std::string(c.search);
        EXPECT_EQ(pattern->matches(addressOf(address)), c.matches) << c.pattern << " on " << c.search;
    }
    // Every search of the address is tried.
    auto pattern = SitePattern::read("word:free games");
    EXPECT_TRUE(pattern->matches(addressOf("https://x.org/?q=quit+free+games&search=free+games")));
    EXPECT_FALSE(pattern->matches(addressOf("https://x.org/?free+games")));
    EXPECT_FALSE(SitePattern::searchWord("!!").matches(addressOf("https://x.org/?q=!!")));
}

TEST(SitePattern, RecoveryWords) {
    for (std::string_view word : {"quit", "recovering", "nofap", "tawbah", "ترك", "ادمان"}) {
        EXPECT_TRUE(isRecoveryWord(word)) << word;
    }
    EXPECT_FALSE(isRecoveryWord("avoid")); // exempt from the adult test only
    EXPECT_FALSE(isRecoveryWord("Quit"));
}

} // namespace
} // namespace halvenmoor
