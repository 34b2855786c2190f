#include "HalvenmoorCore/web/ChannelCache.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using Channel = YouTube::Channel;

const std::string video = "v:dQw4w9WgXcQ";
const std::string page = "p:c/Name";
const std::string found = R"({"author_url":"https://www.youtube.com/@Name"})";

std::string videoRef(int n) {
    std::string id = "aaaaaaaaaaa";
    for (int i = 0; i < 4; ++i, n /= 10) {
        id[static_cast<std::size_t>(10 - i)] = static_cast<char>('0' + n % 10);
    }
    return "v:" + id;
}

class ChannelCacheTest : public ::testing::Test {
  protected:
    testing::FakeClock clock;
    std::vector<std::pair<std::string, std::string>> fetches;
    ChannelCache cache{clock, [this](const std::string& ref, const std::string& address) {
                           fetches.emplace_back(ref, address);
                       }};
};

TEST_F(ChannelCacheTest, AnInFlightLookupIsUnknownUntilItsWaitThenNone) {
    const std::pair<std::string, double> cases[] = {{video, 3}, {page, 6}};
    for (const auto& [ref, wait] : cases) {
        fetches.clear();
        EXPECT_EQ(cache.cachedChannel(ref), Channel::unknown());
        ASSERT_EQ(fetches.size(), 1u);
        EXPECT_EQ(fetches[0].second, YouTube::lookupURL(ref));
        clock.advance(wait - 0.5);
        EXPECT_EQ(cache.cachedChannel(ref), Channel::unknown()) << ref;
        clock.advance(1);
        EXPECT_EQ(cache.cachedChannel(ref), Channel::none()) << ref;
        EXPECT_EQ(fetches.size(), 1u) << "one request per reference in flight";
    }
}

TEST_F(ChannelCacheTest, AFoundChannelIsKeptHoweverOld) {
    cache.cachedChannel(video);
    cache.finished(video, found);
    clock.advance(100000);
    EXPECT_EQ(cache.cachedChannel(video), Channel::known("name"));
    EXPECT_EQ(fetches.size(), 1u);
}

TEST_F(ChannelCacheTest, NothingFoundIsRememberedForTenMinutes) {
    // A failed fetch (404, time-out) and a body without a channel end alike.
    const std::pair<std::string, std::optional<std::string>> cases[] = {{page, std::nullopt},
                                                                        {"p:c/Other", "<html></html>"}};
    for (const auto& [ref, body] : cases) {
        fetches.clear();
        cache.cachedChannel(ref);
        cache.finished(ref, body);
        clock.advance(599);
        EXPECT_EQ(cache.cachedChannel(ref), Channel::none()) << ref;
        EXPECT_EQ(fetches.size(), 1u);
        clock.advance(1);
        EXPECT_EQ(cache.cachedChannel(ref), Channel::unknown()) << ref;
        EXPECT_EQ(fetches.size(), 2u);
    }
}

TEST_F(ChannelCacheTest, AReferenceWithoutAnAddressIsNeverFetched) {
    const std::string bad = "v:short";
    EXPECT_EQ(cache.cachedChannel(bad), Channel::unknown());
    EXPECT_EQ(cache.cachedChannel(bad), Channel::none());
    clock.advance(599);
    EXPECT_EQ(cache.cachedChannel(bad), Channel::none());
    EXPECT_TRUE(fetches.empty());
}

TEST_F(ChannelCacheTest, IsEmptiedWhenItHoldsFiveHundredAnswers) {
    for (int i = 0; i < 499; ++i) {
        cache.finished(videoRef(i), found);
    }
    cache.finished(videoRef(499), found);
    EXPECT_EQ(cache.size(), 500u);
    cache.finished(videoRef(500), found);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.cachedChannel(videoRef(500)), Channel::known("name"));
    EXPECT_EQ(cache.cachedChannel(videoRef(0)), Channel::unknown());
}

TEST_F(ChannelCacheTest, SettingTheWallClockBackChangesNoWait) {
    cache.cachedChannel(video);
    clock.current = clock.current - 3600.0; // the wall clock alone goes back an hour
    clock.advance(4);
    EXPECT_EQ(cache.cachedChannel(video), Channel::none());

    cache.finished(video, std::nullopt);
    clock.current = clock.current - 86400.0;
    clock.advance(600);
    EXPECT_EQ(cache.cachedChannel(video), Channel::unknown());
    EXPECT_EQ(fetches.size(), 2u);
}

} // namespace
} // namespace halvenmoor
