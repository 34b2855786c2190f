#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/ChannelFetcher.h"
#include "Halvenmoor/browser/NetworkChannelLookup.h"
#include "tests/support/LoopbackServer.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// "/ok..." and "/oembed..." answer 200 with a body (and a cookie),
// "/missing" 404, and anything else never answers.
LoopbackServer::Page channelPage(const std::string& path) {
    if (path.starts_with("/ok") || path.starts_with("/oembed")) {
        return {200, "Set-Cookie: tracked=1\r\nContent-Type: application/json\r\n",
                R"({"author_url":"https://www.youtube.com/@Name"})"};
    }
    if (path.starts_with("/missing")) {
        return {404, "", "no"};
    }
    return {.answered = false};
}

// What a fetch gave, once it is over.
std::optional<std::optional<std::string>> fetched(ChannelFetcher& fetcher, const std::string& address) {
    std::optional<std::optional<std::string>> result;
    fetcher.get(address, [&result](std::optional<std::string> body) { result = std::move(body); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000)) << "the fetch never ended";
    return result;
}

TEST(ChannelFetcher, GivesTheBodyOnlyOfAnAnswerWithStatus200) {
    // A fetch that ended without a body (not one that never ended).
    const std::optional<std::optional<std::string>> noBody{std::in_place};
    const LoopbackServer server(channelPage);
    // Answers get all the time a busy machine needs; only the silent
    // request is given a short time-out, to see it given up.
    NetworkChannelFetcher fetcher(10s);
    EXPECT_EQ(fetched(fetcher, server.url("/ok")),
              std::optional<std::string>(R"({"author_url":"https://www.youtube.com/@Name"})"));
    EXPECT_EQ(fetched(fetcher, server.url("/missing")), noBody);
    // Nothing listens here.
    EXPECT_EQ(fetched(fetcher, "http://127.0.0.1:1/ok"), noBody);
    NetworkChannelFetcher impatient(300ms);
    EXPECT_EQ(fetched(impatient, server.url("/silent")), noBody);
}

TEST(ChannelFetcher, SendsNoCookieAnAnswerSet) {
    const LoopbackServer server(channelPage);
    NetworkChannelFetcher fetcher;
    ASSERT_TRUE(fetched(fetcher, server.url("/ok")));
    ASSERT_TRUE(fetched(fetcher, server.url("/ok-again")));
    const std::vector<std::string> heads = server.heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_FALSE(QByteArray::fromStdString(heads[1]).toLower().contains("cookie")) << heads[1];
    EXPECT_TRUE(heads[1].starts_with("GET /ok-again HTTP/1.1\r\n")) << heads[1];
}

// Sends the look-up addresses to the loopback server instead of the video
// service.
class LoopbackFetcher final : public ChannelFetcher {
  public:
    explicit LoopbackFetcher(std::string base) : base_(std::move(base)) {}
    void get(const std::string& address, Done done) override {
        const std::string service = "https://www.youtube.com";
        EXPECT_TRUE(address.starts_with(service)) << address;
        network_.get(base_ + address.substr(service.size()), std::move(done));
    }

  private:
    std::string base_;
    NetworkChannelFetcher network_;
};

TEST(NetworkChannelLookup, AnswersUnknownWhileFetchingThenTheChannelFound) {
    const LoopbackServer server(channelPage);
    const SystemClock clock;
    NetworkChannelLookup lookup(std::make_unique<LoopbackFetcher>(server.url("")), clock);
    const std::string video = "v:dQw4w9WgXcQ";
    EXPECT_EQ(lookup.cachedChannel(video), YouTube::Channel::unknown());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return lookup.cachedChannel(video) != YouTube::Channel::unknown(); }, 10000));
    EXPECT_EQ(lookup.cachedChannel(video), YouTube::Channel::known("name"));
    const std::vector<std::string> heads = server.heads();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_TRUE(heads[0].starts_with("GET /oembed?format=json&url=")) << heads[0];
}

} // namespace
} // namespace halvenmoor
