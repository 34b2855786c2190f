#include "HalvenmoorCore/web/SafeSearch.h"

#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Verdict = SafeSearch::Verdict;

TEST(SafeSearch, RecognisesGoogleSearchHosts) {
    const std::pair<std::string_view, bool> cases[] = {
        {"google.com", true},           {"www.google.com", true},
        {"images.google.co.uk", true},  {"ipv6.google.de", true},
        {"google.com.", true},          {"www.google.com.br", true},
        {"mail.google.com", false},     {"google.abcde", false},
        {"www.google.co.abcde", false}, {"google", false},
        {"www.www.google.com", false},  {"a.b.google.com", false},
        {"google.co.uk.evil", false},   {"notgoogle.com", false},
        {"encrypted.google.com", true}, {"google.co.uk.a", false},
    };
    for (const auto& [host, google] : cases) {
        EXPECT_EQ(isGoogleHost(host), google) << host;
    }
}

TEST(SafeSearch, ForcesTheStrictParameterKeepingEverythingElse) {
    const std::pair<std::string_view, Verdict> cases[] = {
        {"https://www.google.com/search?q=cats",
         Verdict::rewrite("https://www.google.com/search?q=cats&safe=active")},
        {"https://www.google.com/search?q=cats&safe=active", Verdict::fine()},
        {"https://www.google.com/search?safe=active&q=cats", Verdict::fine()},
        {"https://www.google.com/search?safe=off&q=cats",
         Verdict::rewrite("https://www.google.com/search?q=cats&safe=active")},
        {"https://www.google.com/search?safe=active&safe=active",
         Verdict::rewrite("https://www.google.com/search?safe=active")},
        {"https://www.google.com/search", Verdict::rewrite("https://www.google.com/search?safe=active")},
        {"https://www.google.com/search?", Verdict::rewrite("https://www.google.com/search?safe=active")},
        {"https://www.google.com/search?safe", Verdict::rewrite("https://www.google.com/search?safe=active")},
        {"https://www.google.com/search?saf%65=off",
         Verdict::rewrite("https://www.google.com/search?safe=active")},
        // The other items keep their order and encoding, the fragment stays.
        {"https://WWW.Google.com/Search?q=a%20b+c&hl=de&&x#frag",
         Verdict::rewrite("https://WWW.Google.com/Search?q=a%20b+c&hl=de&&x&safe=active#frag")},
        {"https://images.google.com/imgres?imgurl=x",
         Verdict::rewrite("https://images.google.com/imgres?imgurl=x&safe=active")},
        {"https://google.co.uk/images?q=x", Verdict::rewrite("https://google.co.uk/images?q=x&safe=active")},
        {"https://www.google.com/maps?q=x", Verdict::fine()},
        {"https://mail.google.com/search?q=x", Verdict::fine()},
        {"https://www.google.abcde/search?q=x", Verdict::fine()},

        {"https://www.bing.com/search?q=x", Verdict::rewrite("https://www.bing.com/search?q=x&adlt=strict")},
        {"https://bing.com/images/search?q=x&adlt=off",
         Verdict::rewrite("https://bing.com/images/search?q=x&adlt=strict")},
        {"https://www.bing.com/videos/search?q=x&adlt=strict", Verdict::fine()},
        {"https://www.bing.com/", Verdict::fine()},

        {"https://search.yahoo.com/search?p=x", Verdict::rewrite("https://search.yahoo.com/search?p=x&vm=r")},
        {"https://images.search.yahoo.com/search/images?p=x",
         Verdict::rewrite("https://images.search.yahoo.com/search/images?p=x&vm=r")},
        {"https://search.yahoo.com/", Verdict::fine()},
        {"https://news.yahoo.com/search?p=x", Verdict::fine()},

        {"https://duckduckgo.com/?q=cats&ia=web",
         Verdict::rewrite("https://safe.duckduckgo.com/?q=cats&ia=web")},
        {"https://html.duckduckgo.com/html/?q", Verdict::rewrite("https://safe.duckduckgo.com/html/?q")},
        {"https://duckduckgo.com/", Verdict::fine()},
        {"https://safe.duckduckgo.com/?q=cats", Verdict::fine()},

        {"https://example.org/search?q=x", Verdict::fine()},
    };
    for (const auto& [text, verdict] : cases) {
        EXPECT_EQ(SafeSearch::check(text), verdict) << text;
    }
}

TEST(SafeSearch, ShutsEnginesWithoutAStrictModeUnderTheirListEntry) {
    EXPECT_EQ(SafeSearch::check("https://www.startpage.com/do/search?q=x"),
              Verdict::unsupported("startpage.com"));
    EXPECT_EQ(SafeSearch::check("https://m.yandex.com.tr/"), Verdict::unsupported("yandex.com.tr"));
    EXPECT_EQ(SafeSearch::check("https://notyandex.ru/"), Verdict::fine());
    auto engines = SafeSearch::unsupportedEngines();
    EXPECT_EQ(engines.size(), 36u);
    EXPECT_EQ(std::set<std::string_view>(engines.begin(), engines.end()).size(), 36u);
    for (std::string_view engine : engines) {
        EXPECT_EQ(SafeSearch::check("https://" + std::string(engine) + "/"),
                  Verdict::unsupported(std::string(engine)));
    }
}

TEST(SafeSearch, ChecksTextsThatAreNotWebAddresses) {
    EXPECT_EQ(SafeSearch::check("ftp://www.google.com/search?q=x"), Verdict::fine());
    EXPECT_EQ(SafeSearch::check("about:blank"), Verdict::fine());
    std::string huge = "https://www.google.com/search?q=" + std::string(9000, 'x');
    EXPECT_EQ(SafeSearch::check(huge), Verdict::unsupported("Very long address"));
}

TEST(SafeSearch, ARewrittenAddressIsFine) {
    for (std::string_view text : {"https://www.google.com/search?safe=off&q=cats&safe=x",
                                  "https://www.bing.com/search?q=x", "https://duckduckgo.com/?q=cats"}) {
        Verdict first = SafeSearch::check(text);
        ASSERT_EQ(first.kind(), Verdict::Kind::rewrite) << text;
        EXPECT_EQ(SafeSearch::check(first.payload()), Verdict::fine()) << first.payload();
    }
}

TEST(SafeSearch, VerdictsHashByCaseAndPayload) {
    std::unordered_set<Verdict> verdicts{Verdict::fine(), Verdict::rewrite("a"), Verdict::unsupported("a"),
                                         Verdict::rewrite("a"), Verdict::fine()};
    EXPECT_EQ(verdicts.size(), 3u);
}

} // namespace
} // namespace halvenmoor
