#include "HalvenmoorCore/web/AdultList.h"

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/SafeSearch.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

std::string bigEndian(std::uint64_t key) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(key & 0xff);
        key >>= 8;
    }
    return bytes;
}

// A list file in a temporary folder, removed at the end of the test.
class ListFile {
  public:
    explicit ListFile(const std::string& bytes) : path_(folder_.write("adult.bin", bytes)) {}
    const std::filesystem::path& path() const { return path_; }

  private:
    testing::TempFolder folder_;
    std::filesystem::path path_;
};

WebAddress addressOf(std::string_view text) {
    auto reading = WebAddress::read(text);
    EXPECT_TRUE(reading.isWeb()) << text;
    return reading.address() ? *reading.address() : WebAddress{};
}

TEST(AdultList, HashesTheSaltedHost) {
    // SHA-256("veltrimash/example.org") begins 9c d6 ef f8 1c 37 67 ea.
    EXPECT_EQ(AdultList::hash("example.org"), 0x9cd6eff81c3767eaULL);
    EXPECT_EQ(AdultList::hash("listed-site.test"), 0xa47890a6f7831b7aULL);
    EXPECT_EQ(AdultList::label, "Adult content");
}

TEST(AdultList, LoadsKeysWholeAndDistinct) {
    std::uint64_t first = AdultList::hash("listed-site.test");
    std::uint64_t second = 0x0102030405060708ULL;
    ListFile file(bigEndian(second) + bigEndian(first) + bigEndian(second) + "\x01\x02\x03\x04\x05");
    AdultKeys keys = AdultKeys::load(file.path());
    EXPECT_EQ(keys.count(), 2u); // the repeat collapses, the 5 trailing bytes are ignored
    EXPECT_TRUE(keys.contains(first));
    EXPECT_TRUE(keys.contains(second));
    EXPECT_FALSE(keys.contains(0x0405000000000000ULL));

    EXPECT_EQ(AdultKeys::load(file.path().string() + ".missing").count(), 0u);
    EXPECT_EQ(AdultKeys::load(std::filesystem::temp_directory_path()).count(), 0u); // a folder
    EXPECT_EQ(AdultKeys::fromBytes("").count(), 0u);
    EXPECT_EQ(AdultKeys::fromBytes("1234567").count(), 0u);
}

TEST(AdultList, TheBuiltInListIsTheResourceFile) {
    auto path = resourcePath("Presets/adult.bin");
    std::size_t expected = path ? AdultKeys::load(*path).count() : 0;
    EXPECT_EQ(AdultList::count(), expected);
    EXPECT_EQ(&AdultKeys::builtIn(), &AdultKeys::builtIn());
}

TEST(AdultList, TheShippedListAgreesWithItsTool) {
    // The shipped list is made from lower-case host names with the same salt
    // and byte order; a host from its source without any keyword is found
    // only through it, also from below.
    ASSERT_TRUE(resourcePath("Presets/adult.bin")) << "the resources must be reachable";
    EXPECT_GT(AdultList::count(), 60000u);
    EXPECT_TRUE(AdultList::contains("007angels.com"));
    EXPECT_TRUE(AdultList::contains("WWW.007angels.com."));
    EXPECT_FALSE(AdultList::contains("007angels.com", AdultKeys()));
    EXPECT_FALSE(AdultList::contains("example.org"));
}

TEST(AdultList, AdultTopLevelDomains) {
    AdultKeys none;
    EXPECT_FALSE(AdultList::contains("xxx", none)); // one label
    EXPECT_TRUE(AdultList::contains("a.xxx", none));
    EXPECT_TRUE(AdultList::contains("b.a.sex.", none)); // the empty last label is dropped
    EXPECT_TRUE(AdultList::contains("Shop.PORN", none));
    EXPECT_FALSE(AdultList::contains("sex.example.org", none)); // "sex" is no keyword
    EXPECT_FALSE(AdultList::contains("essex.ac.uk", none));
}

TEST(AdultList, KeywordsInLabelsUnlessARecoveryWordIsThere) {
    AdultKeys none;
    const std::pair<std::string_view, bool> cases[] = {
        {"freeporn.example", true},
        {"www.xhamster.com", true},
        {"hentaihaven.example.org", true},
        {"pornrecovery.org", false}, // the label holds "recover"
        {"quitporn.example", false},
        {"pornaddiction.example", false}, // "addict" inside "addiction"
        {"nofap.com", false},
        {"porn-rehab.example.porn-tube.com", true}, // the next label has no exemption
        {"example.org", false},
        {"porn", false}, // one label
    };
    for (const auto& [host, adult] : cases) {
        EXPECT_EQ(AdultList::contains(host, none), adult) << host;
    }
}

TEST(AdultList, ExemptKeywordHostsCanStillBeListed) {
    ListFile file(bigEndian(AdultList::hash("pornrecovery.org")));
    AdultKeys keys = AdultKeys::load(file.path());
    EXPECT_TRUE(AdultList::contains("pornrecovery.org", keys));
    EXPECT_TRUE(AdultList::contains("www.PornRecovery.org", keys)); // a parent domain is listed
}

TEST(AdultList, OnlyTheLastTenLabelsAreExamined) {
    // Labels 1..12: "porn" at position 1 or 3, the rest neutral.
    auto host = [](std::size_t keywordAt) {
        std::string text;
        for (std::size_t i = 1; i <= 12; ++i) {
            text += (i == keywordAt ? std::string("porn") : "l" + std::to_string(i));
            text += i < 12 ? "." : "";
        }
        return text;
    };
    AdultKeys none;
    EXPECT_FALSE(AdultList::contains(host(1), none));
    EXPECT_FALSE(AdultList::contains(host(2), none));
    EXPECT_TRUE(AdultList::contains(host(3), none));

    // Hashed candidates: 10 labels down to 2, never 11 or 12.
    std::string twelve = host(0);
    std::string eleven = twelve.substr(twelve.find('.') + 1);
    std::string ten = eleven.substr(eleven.find('.') + 1);
    std::string two = "l11.l12";
    for (const auto& [listed, adult] : std::vector<std::pair<std::string, bool>>{
             {twelve, false}, {eleven, false}, {ten, true}, {two, true}, {"l12", false}}) {
        ListFile file(bigEndian(AdultList::hash(listed)));
        EXPECT_EQ(AdultList::contains(twelve, AdultKeys::load(file.path())), adult) << listed;
    }
}

TEST(AdultList, WithoutTheListOnlyDomainsAndKeywordsCount) {
    AdultKeys missing = AdultKeys::load("/nonexistent/adult.bin");
    EXPECT_EQ(missing.count(), 0u);
    EXPECT_FALSE(AdultList::contains("listed-site.test", missing));
    ListFile file(bigEndian(AdultList::hash("listed-site.test")));
    EXPECT_TRUE(AdultList::contains("cdn.listed-site.test", AdultKeys::load(file.path())));
}

TEST(AdultList, AdultQueries) {
    const std::pair<std::string_view, bool> cases[] = {
        {"free porn", true},
        {"pornhub", true},
        {"sex-video", true}, // a phrase across punctuation
        {"hot sex   video clips", true},
        {"sex education", false}, // "sex" alone is no adult word
        {"video sex", false},     // phrases keep their order
        {"nude photos", true},
        {"how to quit porn", false}, // an exempt word wins
        {"porn addiction statistics", false},
        {"porn harms", false},
        {"onlyfans", true},
        {"سكس", true},
        {"علاج سكس", false},
        {"pornography", true},
        {"porno", true},
        {"", false},
        {"weather tomorrow", false},
    };
    for (const auto& [query, adult] : cases) {
        EXPECT_EQ(AdultList::isAdultQuery(query), adult) << query;
    }
}

TEST(AdultList, AdultSearchesOnlyOnSearchHosts) {
    const std::pair<std::string_view, bool> cases[] = {
        {"https://www.google.com/search?q=free+porn", true},
        {"https://google.co.uk/search?q=free+porn", true},
        {"https://www.bing.com/search?q=free+porn", true},
        {"https://m.youtube.com/results?search_query=free+porn", true},
        {"https://yandex.com.tr/search/?text=free+porn", true}, // an engine without SafeSearch
        {"https://news.example.org/?q=free+porn", false},       // not a search host
        {"https://notbing.com/?q=free+porn", false},
        {"https://www.google.com/search?q=weather&q=porn", true}, // any search counts
        {"https://www.google.com/search?q=quit+porn", false},
        {"https://www.google.com/search?hl=porn", false}, // not a search key
    };
    for (const auto& [text, adult] : cases) {
        EXPECT_EQ(AdultList::isAdultSearch(addressOf(text)), adult) << text;
    }
}

TEST(AdultList, ConfigurationHasItsStatedSizesAndShapes) {
    auto distinct = [](std::span<const std::string_view> list) {
        return std::set<std::string_view>(list.begin(), list.end()).size() == list.size();
    };
    EXPECT_EQ(AdultList::topLevelDomains().size(), 4u);
    EXPECT_EQ(AdultList::hostKeywords().size(), 29u);
    EXPECT_EQ(AdultList::keywordExemptions().size(), 5u);
    EXPECT_EQ(AdultList::searchHosts().size(), 49u);
    EXPECT_EQ(AdultList::adultSearchWords().size(), 78u);
    EXPECT_EQ(AdultList::exemptSearchWords().size(), 32u);
    EXPECT_EQ(AdultList::adultPhrases().size(), 26u);
    for (auto list : {AdultList::hostKeywords(), AdultList::searchHosts(), AdultList::adultSearchWords(),
                      AdultList::exemptSearchWords(), AdultList::adultPhrases()}) {
        EXPECT_TRUE(distinct(list));
    }
    // The joined search hosts end with the engines that have no strict mode.
    auto engines = SafeSearch::unsupportedEngines();
    EXPECT_TRUE(std::equal(engines.begin(), engines.end(), AdultList::searchHosts().begin() + 13));

    // Each list entry is what the matching sees: one lower-case word, and
    // each phrase exactly two words, neither an adult word on its own.
    auto wordsOf = [](std::string_view text) {
        std::vector<std::string_view> words;
        WordScanner scanner(text);
        while (auto word = scanner.next()) {
            words.push_back(*word);
        }
        return words;
    };
    for (auto list : {AdultList::adultSearchWords(), AdultList::exemptSearchWords()}) {
        for (std::string_view word : list) {
            EXPECT_EQ(wordsOf(word), std::vector<std::string_view>{word}) << word;
            EXPECT_EQ(lowercased(word), word);
        }
    }
    for (std::string_view phrase : AdultList::adultPhrases()) {
        auto words = wordsOf(phrase);
        ASSERT_EQ(words.size(), 2u) << phrase;
        EXPECT_FALSE(AdultList::isAdultQuery(words[0])) << phrase;
        EXPECT_FALSE(AdultList::isAdultQuery(words[1])) << phrase;
        EXPECT_TRUE(AdultList::isAdultQuery(phrase)) << phrase;
    }
    for (std::string_view keyword : AdultList::hostKeywords()) {
        EXPECT_TRUE(AdultList::contains(std::string(keyword) + ".example", AdultKeys())) << keyword;
    }
}

} // namespace
} // namespace halvenmoor
