#include "HalvenmoorCore/web/WebAddress.h"

#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {
namespace {

using Kind = WebAddress::Reading::Kind;

WebAddress webAddress(std::string_view text) {
    WebAddress::Reading reading = WebAddress::read(text);
    EXPECT_EQ(reading.kind(), Kind::web) << text;
    return reading.address() ? *reading.address() : WebAddress{};
}

std::string repeated(char c, std::size_t count) {
    return std::string(count, c);
}

TEST(WebAddress, ReadsHostPathAndText) {
    WebAddress address = webAddress("HTTPS://Example.ORG./A/../B/");
    EXPECT_EQ(address.host, "example.org");
    EXPECT_EQ(address.path, "/b");
    EXPECT_EQ(address.text, "https://example.org./a/../b/");
    EXPECT_EQ(address.url.percentEncodedHost(), std::optional<std::string_view>("Example.ORG."));
}

TEST(WebAddress, OnlyHttpAndHttpsAreWebAddresses) {
    for (std::string_view text :
         {"ftp://example.org", "about:blank", "http:/example.org", "", "file:///x", "http:\\\\example.org",
          "http://.../", "http:///path", "http://", "http://example.org:99999/", "https://[::1/"}) {
        EXPECT_EQ(WebAddress::read(text).kind(), Kind::other) << text;
    }
    EXPECT_EQ(webAddress("http://a.b.c.../").host, "a.b.c");
}

TEST(WebAddress, BoundsTheAddressBeforeParsingIt) {
    std::string exact = "https://example.org/";
    exact += repeated('a', WebAddress::maxAddressBytes - exact.size());
    ASSERT_EQ(exact.size(), 8192u);
    EXPECT_EQ(WebAddress::read(exact).kind(), Kind::web);
    EXPECT_EQ(WebAddress::read(exact + "a").kind(), Kind::tooLong);

    // Too long is decided on the raw text, even when it would not parse.
    std::string unparsable = "HTTPS://[" + repeated('x', 8200);
    EXPECT_EQ(WebAddress::read(unparsable).kind(), Kind::tooLong);
    // ... but only for a web scheme.
    EXPECT_EQ(WebAddress::read("ftp://" + repeated('x', 9000)).kind(), Kind::other);
    // Bytes, not characters, are counted: 4097 two-byte letters are too long.
    std::string wide = "http://example.org/";
    while (wide.size() <= WebAddress::maxAddressBytes) {
        wide += "é";
    }
    EXPECT_EQ(WebAddress::read(wide).kind(), Kind::tooLong);
}

TEST(WebAddress, LimitsTheHostInBytesAndDots) {
    // 127 one-letter labels: 253 bytes and 126 dots.
    std::string labels = "a";
    for (int i = 0; i < 126; ++i) {
        labels += ".a";
    }
    ASSERT_EQ(labels.size(), 253u);
    EXPECT_EQ(webAddress("http://" + labels + "/").host, labels);
    EXPECT_EQ(WebAddress::read("http://b" + labels + "/").kind(), Kind::tooLong);
    // Trailing dots are dropped before the bytes are counted.
    EXPECT_EQ(webAddress("http://" + labels + "..../").host, labels);

    // Dots on their own: 126 pass, 127 are too long.
    EXPECT_EQ(WebAddress::read("http://a" + repeated('.', 126) + "b/").kind(), Kind::web);
    EXPECT_EQ(WebAddress::read("http://a" + repeated('.', 127) + "b/").kind(), Kind::tooLong);

    // The limits apply before the ASCII conversion: 126 "ü" (252 bytes)
    // are read although their ASCII form is longer.
    std::string umlauts;
    for (int i = 0; i < 126; ++i) {
        umlauts += "ü";
    }
    EXPECT_EQ(WebAddress::read("http://" + umlauts + ".a/").kind(), Kind::tooLong);
    WebAddress wideHost = webAddress("http://" + umlauts + "/");
    EXPECT_TRUE(wideHost.host.starts_with("xn--"));
}

TEST(WebAddress, ReplacesBackslashesAfterTheSchemeTest) {
    WebAddress address = webAddress("http://example.org\\A\\b");
    EXPECT_EQ(address.host, "example.org");
    EXPECT_EQ(address.path, "/a/b");
    EXPECT_EQ(address.text, "http://example.org/a/b");
    EXPECT_EQ(address.url.string(), "http://example.org/A/b");
}

TEST(WebAddress, NormalisesThePath) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"http://example.org", "/"},
        {"http://example.org/", "/"},
        {"http://example.org/a//b/./c/..", "/a/b"},
        {"http://example.org/../../a", "/a"},
        {"http://example.org/News/Today/", "/news/today"},
        {"http://example.org/ne%77s/%2e%2e/x", "/x"}, // decoded before the walk
        {"http://example.org/a%2Fb", "/a/b"},
        {"http://example.org/%C3%89t%C3%A9", "/été"},
        {"http://example.org/news/%zz", "/news/%zz"}, // a bad escape stays as it is
        {"http://example.org/x?y=/../z#/..", "/x"},
    };
    for (const auto& [text, path] : cases) {
        EXPECT_EQ(webAddress(text).path, path) << text;
    }
}

TEST(WebAddress, CollectsSearchTextsInQueryOrder) {
    EXPECT_EQ(webAddress("https://example.org/s?Q=Cats+And%20Dogs&q&search=X").searches,
              (std::vector<std::string>{"cats and dogs", "x"}));
    EXPECT_TRUE(webAddress("https://example.org/s?qq=a&x=b").searches.empty());
    // "+" becomes a space after decoding, so an encoded plus does too.
    EXPECT_EQ(webAddress("https://example.org/?q=c%2B%2B&Search_Query=A&KEYWORDS=b&q=").searches,
              (std::vector<std::string>{"c  ", "a", "b", ""}));
    EXPECT_EQ(webAddress("https://example.org/?%71=encoded+name").searches,
              (std::vector<std::string>{"encoded name"}));
    EXPECT_EQ(webAddress("https://example.org/?q=%D8%AA%D8%B1%D9%83").searches,
              (std::vector<std::string>{"ترك"}));
}

TEST(WebAddress, DecodesTheTextOrLeavesItEmpty) {
    WebAddress bad = webAddress("https://example.org/%zz?q=1");
    EXPECT_EQ(bad.decodedText, "");
    EXPECT_EQ(bad.text, "https://example.org/%zz?q=1");

    WebAddress good = webAddress("https://example.org/%41b%2fc");
    EXPECT_EQ(good.text, "https://example.org/%41b%2fc");
    EXPECT_EQ(good.decodedText, "https://example.org/Ab/c"); // decoded after lower-casing

    EXPECT_EQ(webAddress("https://example.org/%ff").decodedText, ""); // not UTF-8
}

TEST(WebAddress, KeepsTheTypedAddressInUrl) {
    WebAddress address = webAddress("http://LocalHost:47821/Block?Name=X");
    EXPECT_EQ(address.host, "localhost");
    EXPECT_EQ(address.url.port(), 47821);
    EXPECT_EQ(address.url.string(), "http://LocalHost:47821/Block?Name=X");
    EXPECT_EQ(address.url.percentEncodedPath(), "/Block");
}

TEST(WebAddress, ConvertsInternationalHosts) {
    EXPECT_EQ(webAddress("https://Bücher.Example/").host, "xn--bcher-kva.example");
    EXPECT_EQ(webAddress("https://b%C3%BCcher.example./").host, "xn--bcher-kva.example");
    EXPECT_EQ(webAddress("https://例え.テスト/").host, "xn--r8jz45g.xn--zckzah");
    // The ASCII form's own full stops count: "。" at the end goes too.
    EXPECT_EQ(webAddress("https://bücher.example。/").host, "xn--bcher-kva.example");
    // A host that has no ASCII form is kept, lower-cased.
    EXPECT_EQ(webAddress("https://xn--zz.ÄB/").host, "xn--zz.äb");
}

TEST(WebAddress, EveryFieldIsTextEvenFromStrayBytes) {
    WebAddress address = webAddress("http://ex\xff"
                                    "ample.org/p\xc3(?q=a\xfe%ff");
    for (const std::string* field : {&address.host, &address.path, &address.text, &address.decodedText}) {
        EXPECT_TRUE(isValidUTF8(*field)) << *field;
    }
    ASSERT_EQ(address.searches.size(), 1u);
    EXPECT_TRUE(isValidUTF8(address.searches[0]));
    EXPECT_TRUE(isValidUTF8(address.url.string()));
}

TEST(WebAddress, KnowsItsSearchKeys) {
    EXPECT_EQ(WebAddress::searchKeys.size(), 10u);
    EXPECT_TRUE(WebAddress::isSearchKey("search_query"));
    EXPECT_FALSE(WebAddress::isSearchKey("Q")); // names are lower-cased before the test
}

} // namespace
} // namespace halvenmoor
