/*
 * Checks how YouTube addresses lead to channel keys, along the path a lookup takes: an address
 * gives a video ID or a ref, lookupURL turns the ref into the URL to fetch, and channel reads the
 * answer. The ref's prefix decides the route, "v:" for oEmbed JSON and "p:" for the HTML of a
 * channel page. Keys are lower case so that spellings of one channel meet, whereas refs keep their
 * case. The tests share no state, and in their tables std::nullopt means that the input gives
 * nothing.
 */
#include "HalvenmoorCore/web/YouTube.h"

#include <optional>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Text = std::optional<std::string>;

// An ASSERT_ macro can't be used here, since it returns without a value. An address that can't be
// read marks the test failed and gives an empty WebAddress, so the remaining rows still run.
WebAddress addressOf(std::string_view text) {
    auto reading = WebAddress::read(text);
    EXPECT_TRUE(reading.isWeb()) << text;
    return reading.address() ? *reading.address() : WebAddress{};
}

// A host has to match as a whole: "notyoutube.com" ends in a video host, "youtube.com.evil.test"
// begins with one, and both are refused.
TEST(YouTube, VideoHostsAreTheThreeDomainsByRole) {
    const std::pair<std::string_view, bool> cases[] = {
        {"youtube.com", true},
        {"www.youtube.com", true},
        {"m.youtube.com", true},
        {"youtu.be", true},
        {"www.youtu.be", false},
        {"youtube-nocookie.com", true},
        {"www.youtube-nocookie.com", true},
        {"notyoutube.com", false},
        {"youtube.com.evil.test", false},
        {"vimeo.com", false},
    };
    for (const auto& [host, video] : cases) {
        EXPECT_EQ(YouTube::isVideoHost(host), video) << host;
    }
}

// Handles, /c/ and /user/ names and bare names all reduce to the name, while a /channel/ ID keeps
// its prefix and so can't be taken for a name. Empty segments are skipped and later ones dropped,
// so "//@Name//" gives "name". Lower-casing reaches beyond ASCII, from "Ü" to "ü".
TEST(YouTube, ChannelKeyOfAPath) {
    const std::pair<std::string_view, Text> cases[] = {
        {"/@Name/videos", "name"},   {"/c/Name", "name"},
        {"/user/Name", "name"},      {"/channel/UCab", "channel/ucab"},
        {"/Name/featured", "name"},  {"//@Name//", "name"},
        {"/Some.Name", "some.name"}, {"/@", std::nullopt},
        {"/c", std::nullopt},        {"/channel", std::nullopt},
        {"/watch/x", std::nullopt},  {"/shorts", std::nullopt},
        {"/watch", std::nullopt},    {"/results", std::nullopt},
        {"/", std::nullopt},         {"", std::nullopt},
        {"/SW.JS", std::nullopt},    {"/Ünïcode", "ünïcode"},
    };
    for (const auto& [path, key] : cases) {
        EXPECT_EQ(YouTube::channelKey(path), key) << path;
    }
    EXPECT_EQ(YouTube::reservedWords().size(), 38u);
    EXPECT_TRUE(YouTube::reservedWords().contains(""));
}

// Length counts in bytes, not characters: "dQw4w9WgXcé" has eleven characters, but é takes two
// bytes in UTF-8, which makes twelve.
TEST(YouTube, VideoIDsAreElevenSafeBytes) {
    const std::pair<std::string_view, bool> cases[] = {
        {"dQw4w9WgXcQ", true},  {"a_b-C_d-9Z0", true},  {"dQw4w9WgXc", false}, {"dQw4w9WgXcQQ", false},
        {"dQw4w9WgXc+", false}, {"dQw4w9WgXcé", false}, {"", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(YouTube::isVideoID(text), valid) << text;
    }
}

TEST(YouTube, VideoIDAndRefOfAnAddress) {
    struct Case {
        std::string_view address;
        Text id;
        Text ref;
    };
    // The path word matches in either case but the query key doesn't: /WATCH works and ?V= fails.
    // Of several v parameters the first counts. A page ref drops trailing segments, so
    // /c/Name/videos gives p:c/Name.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ", "v:dQw4w9WgXcQ"},
        {"https://www.youtube.com/WATCH?list=x&v=dQw4w9WgXcQ&v=aaaaaaaaaaa", "dQw4w9WgXcQ", "v:dQw4w9WgXcQ"},
        {"https://www.youtube.com/watch?V=dQw4w9WgXcQ", std::nullopt, std::nullopt},
        {"https://www.youtube.com/watch?v", std::nullopt, std::nullopt},
        {"https://www.youtube.com/shorts/dQw4w9WgXcQ", "dQw4w9WgXcQ", "v:dQw4w9WgXcQ"},
        {"https://m.youtube.com/live/dQw4w9WgXcQ", "dQw4w9WgXcQ", "v:dQw4w9WgXcQ"},
        {"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ", "v:dQw4w9WgXcQ"},
        {"https://www.youtube.com/v/dQw4w9WgXcQ", "dQw4w9WgXcQ", "v:dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?t=42", "dQw4w9WgXcQ", "v:dQw4w9WgXcQ"},
        {"https://youtu.be/tooShort", std::nullopt, std::nullopt},
        {"https://youtu.be/", std::nullopt, std::nullopt},
        {"https://vimeo.com/watch?v=dQw4w9WgXcQ", std::nullopt, std::nullopt},
        {"https://www.youtube.com/c/Name/videos", std::nullopt, "p:c/Name"},
        {"https://www.youtube.com/channel/UCab", std::nullopt, "p:channel/UCab"},
        {"https://www.youtube.com/user", std::nullopt, std::nullopt},
        {"https://www.youtube.com/Name", std::nullopt, "p:Name"},
        {"https://www.youtube.com/@name", std::nullopt, std::nullopt},
        {"https://www.youtube.com/results?search_query=x", std::nullopt, std::nullopt},
        {"https://www.youtube.com/", std::nullopt, std::nullopt},
        {"https://www.youtube.com/na%20me", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        WebAddress address = addressOf(c.address);
        EXPECT_EQ(YouTube::videoID(address), c.id) << c.address;
        EXPECT_EQ(YouTube::videoRef(address), c.ref) << c.address;
    }

    // A page name may be 100 letters long but not 101; substr(1) drops one letter to land exactly
    // on the limit.
    std::string longName(101, 'a');
    EXPECT_EQ(YouTube::videoRef(addressOf("https://www.youtube.com/" + longName)), std::nullopt);
    EXPECT_EQ(YouTube::videoRef(addressOf("https://www.youtube.com/" + longName.substr(1))),
              "p:" + longName.substr(1));
}

// lookupURL checks the ref itself instead of relying on videoRef to have made it. The watch
// address is percent-encoded because it travels as a query value inside the oEmbed address.
TEST(YouTube, LookUpAddresses) {
    const std::pair<std::string_view, Text> cases[] = {
        {"v:dQw4w9WgXcQ", "https://www.youtube.com/"
                          "oembed?format=json&url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ"},
        {"p:c/Name", "https://www.youtube.com/c/Name"},
        {"p:channel/UCab_-.x", "https://www.youtube.com/channel/UCab_-.x"},
        {"v:dQw4w9WgXc", std::nullopt},
        {"p:", std::nullopt},
        {"p:a/../b", std::nullopt},
        {"p:a b", std::nullopt},
        {"p:a?b", std::nullopt},
        {"x:dQw4w9WgXcQ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [ref, url] : cases) {
        EXPECT_EQ(YouTube::lookupURL(ref), url) << ref;
    }
}

TEST(YouTube, ReadsOEmbedAnswers) {
    const std::pair<std::string_view, Text> cases[] = {
        {R"({"title":"x","author_url":"https://www.youtube.com/@Name"})", "name"},
        {R"({"author_url":"https://www.youtube.com/channel/UCab"})", "channel/ucab"},
        {R"({"author_url":"https://YOUTUBE.com/c/Name/"})", "name"},
        {R"({"author_url":"https://vimeo.com/@name"})", std::nullopt},
        {R"({"author_url":"/@name"})", std::nullopt},
        {R"({"author_url":null})", std::nullopt},
        {R"({"author_url":7})", std::nullopt},
        {R"({"title":"x"})", std::nullopt},
        {R"(["https://www.youtube.com/@name"])", std::nullopt},
        {R"({"author_url":)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [answer, key] : cases) {
        EXPECT_EQ(YouTube::channelFromOEmbed(answer), key) << answer;
        // The v: prefix has to lead channel to the oEmbed reader, so both calls must agree, on
        // failures too.
        EXPECT_EQ(YouTube::channel("v:dQw4w9WgXcQ", answer), key) << answer;
    }
}

TEST(YouTube, ReadsChannelPages) {
    // The window is the 200 bytes after the marker; the value starts at its
    // second byte, after the quote and the 24 bytes of the address's start.
    const std::string start = "\"vanityChannelUrl\":\"http://www.youtube.com/@";
    // The longest value that fits has 174 letters: the opening quote, 24 bytes of address and 174
    // letters make 199, and the closing quote is byte 200. With 175 letters that quote is byte
    // 201, outside the window, and the value is refused, not cut short. A byte that isn't valid
    // UTF-8, such as FF, becomes U+FFFD, which is EF BF BD in bytes.
    const std::pair<std::string, Text> cases[] = {
        {R"(<html>..."vanityChannelUrl":"http://www.youtube.com/@Name","other":1)", "name"},
        {R"("vanityChannelUrl":"https://youtube.com/@A.B")", "a.b"},
        {R"("vanityChannelUrl": "http://www.youtube.com/@Name")", std::nullopt},
        {R"("vanityChannelUrl":"http://www.youtube.com/channel/UCab")", std::nullopt},
        {R"("vanityChannelUrl":"http://example.org/@Name")", std::nullopt},
        {start + std::string(174, 'x') + "\"", std::string(174, 'x')},
        {start + std::string(175, 'x') + "\"", std::nullopt},
        {start + std::string(300, 'x'), std::nullopt},
        {start + "N\xFF\"", "n\xEF\xBF\xBD"},
        {R"("vanityChannelUrl":)", std::nullopt},
        {"no marker at all", std::nullopt},
    };
    for (const auto& [page, key] : cases) {
        EXPECT_EQ(YouTube::channelFromPage(page), key) << page;
        // The name in the ref plays no part in the result: with p:Name, the second page still
        // gives "a.b".
        EXPECT_EQ(YouTube::channel("p:Name", page), key) << page;
    }
}

TEST(YouTube, ChannelAnswersCompareAndHashByCaseAndKey) {
    std::unordered_set<YouTube::Channel> answers{YouTube::Channel::unknown(), YouTube::Channel::none(),
                                                 YouTube::Channel::known("a"), YouTube::Channel::known("a"),
                                                 YouTube::Channel::known("b")};
    // Five values go in and four stay, because the two known("a") are equal and hash alike.
    // unknown() and none() are made without a key, so their case has to keep them apart.
    EXPECT_EQ(answers.size(), 4u);
    EXPECT_NE(YouTube::Channel::none(), YouTube::Channel::unknown());
}

} // namespace
} // namespace halvenmoor
