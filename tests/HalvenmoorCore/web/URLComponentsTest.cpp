#include "HalvenmoorCore/web/URLComponents.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Opt = std::optional<std::string_view>;

TEST(URLComponents, SplitsEveryPartAndKeepsItAsTyped) {
    auto url =
        URLComponents::parse("HTTPS://User:Pa%20ss@Ex%41mple.ORG:8443/A%2Fb/C?Q=Cats+and%20Dogs&x#Top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), Opt("HTTPS"));
    EXPECT_EQ(url->percentEncodedUser(), Opt("User"));
    EXPECT_EQ(url->percentEncodedPassword(), Opt("Pa%20ss"));
    EXPECT_EQ(url->percentEncodedHost(), Opt("Ex%41mple.ORG"));
    EXPECT_EQ(url->host(), "ExAmple.ORG");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->percentEncodedPath(), "/A%2Fb/C");
    EXPECT_EQ(url->path(), "/A/b/C");
    EXPECT_EQ(url->percentEncodedQuery(), Opt("Q=Cats+and%20Dogs&x"));
    EXPECT_EQ(url->percentEncodedFragment(), Opt("Top"));
    EXPECT_EQ(url->string(), "HTTPS://User:Pa%20ss@Ex%41mple.ORG:8443/A%2Fb/C?Q=Cats+and%20Dogs&x#Top");
    EXPECT_EQ(url->queryItems(),
              (std::vector<QueryItem>{{"Q", std::string("Cats+and Dogs")}, {"x", std::nullopt}}));
}

TEST(URLComponents, TellsAbsentFromEmptyParts) {
    struct Case {
        std::string_view text;
        Opt host;
        std::optional<int> port;
        std::string_view path;
        Opt query;
        Opt fragment;
    };
    const Case cases[] = {
        {"http:///path", "", std::nullopt, "/path", std::nullopt, std::nullopt},
        {"http://host:", "host", std::nullopt, "", std::nullopt, std::nullopt},
        {"http://host?", "host", std::nullopt, "", "", std::nullopt},
        {"http://host#", "host", std::nullopt, "", std::nullopt, ""},
        {"http:/x", std::nullopt, std::nullopt, "/x", std::nullopt, std::nullopt},
        {"about:blank", std::nullopt, std::nullopt, "blank", std::nullopt, std::nullopt},
        {"http://[2001:db8::1]:80/x", "[2001:db8::1]", 80, "/x", std::nullopt, std::nullopt},
        {"http://a@b@host/", "host", std::nullopt, "/", std::nullopt, std::nullopt},
        {"/relative?q", std::nullopt, std::nullopt, "/relative", "q", std::nullopt},
        {"http://host/a?b#c?d#e", "host", std::nullopt, "/a", "b", "c?d#e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URLComponents::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->percentEncodedHost(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->percentEncodedPath(), c.path);
        EXPECT_EQ(url->percentEncodedQuery(), c.query);
        EXPECT_EQ(url->percentEncodedFragment(), c.fragment);
        EXPECT_EQ(url->string(), c.text);
    }
}

TEST(URLComponents, RefusesWhatCantBeSplit) {
    for (std::string_view text : {"1http://x", "ht tp://x", ":x", "http://host:8x/", "http://host:65536/",
                                  "http://[::1/", "http://[::1]x/", "a b:c"}) {
        EXPECT_FALSE(URLComponents::parse(text)) << text;
    }
    EXPECT_TRUE(URLComponents::parse("http://host:65535/"));
    EXPECT_TRUE(URLComponents::parse("http://exa mple.org/a b")); // kept as typed
}

TEST(URLComponents, QueryItemsKeepEmptyPiecesAndRebuildExactly) {
    auto url = URLComponents::parse("https://h/s?a=1&&b=%2B+&c=&d");
    ASSERT_TRUE(url);
    auto items = url->percentEncodedQueryItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1], (QueryItemText{"", std::nullopt}));
    EXPECT_EQ(items[2], (QueryItemText{"b", Opt("%2B+")}));
    EXPECT_EQ(items[3], (QueryItemText{"c", Opt("")}));
    EXPECT_EQ(items[4], (QueryItemText{"d", std::nullopt}));

    // Items viewing the object's own text are copied before it changes.
    items.erase(items.begin());
    items.push_back({"safe", Opt("active")});
    url->setPercentEncodedQueryItems(items);
    EXPECT_EQ(url->string(), "https://h/s?&b=%2B+&c=&d&safe=active");

    auto empty = URLComponents::parse("https://h/s#f");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->percentEncodedQueryItems().empty());
    const QueryItemText only[] = {{"safe", Opt("active")}};
    empty->setPercentEncodedQueryItems(only);
    EXPECT_EQ(empty->string(), "https://h/s?safe=active#f");
}

TEST(URLComponents, ReplacesTheHostOnlyWhereThereIsOne) {
    auto url = URLComponents::parse("https://u@duckduckgo.com:443/?q=cats#x");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->setPercentEncodedHost("safe.duckduckgo.com"));
    EXPECT_EQ(url->string(), "https://u@safe.duckduckgo.com:443/?q=cats#x");
    EXPECT_EQ(url->port(), 443);

    auto relative = URLComponents::parse("mailto:x");
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->setPercentEncodedHost("h"));
    EXPECT_EQ(relative->string(), "mailto:x");
}

TEST(URLComponents, PercentDecoding) {
    EXPECT_EQ(percentDecoded("a%41%c3%a9"), "aAé");
    EXPECT_EQ(percentDecoded("%zz"), std::nullopt);
    EXPECT_EQ(percentDecoded("%4"), std::nullopt);
    EXPECT_EQ(percentDecoded("%ff"), std::nullopt); // not UTF-8
    EXPECT_EQ(percentDecodedLeniently("/ne%77s/%zz/%4"), "/news/%zz/%4");
    EXPECT_EQ(percentDecodedLeniently("a%ffb"), "a\uFFFDb");
}

} // namespace
} // namespace halvenmoor
