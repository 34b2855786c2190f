#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/ChannelFetcher.h"
#include "Halvenmoor/browser/NetworkChannelLookup.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

// A loopback HTTP server: "/ok..." and "/oembed..." answer 200 with a body
// (and a cookie), "/missing" 404, "/silent" never answers. It keeps every
// request head it read.
class LoopbackServer {
  public:
    LoopbackServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    QByteArrayList heads;

  private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QByteArray head = buffer.left(end);
        heads.append(head);
        const QByteArray path = head.split(' ').value(1);
        QByteArray response;
        if (path.startsWith("/ok") || path.startsWith("/oembed")) {
            const QByteArray body = R"({"author_url":"https://www.youtube.com/@Name"})";
            response = "HTTP/1.1 200 OK\r\nSet-Cookie: tracked=1\r\nContent-Type: application/json\r\n"
                       "Content-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else if (path.startsWith("/missing")) {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno";
        } else {
            return; // silent
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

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
    LoopbackServer server;
    // Answers get all the time a busy machine needs; only the silent
    // request is given a short time-out, to see it given up.
    NetworkChannelFetcher fetcher(10s);
    EXPECT_EQ(fetched(fetcher, server.base() + "/ok"),
              std::optional<std::string>(R"({"author_url":"https://www.youtube.com/@Name"})"));
    EXPECT_EQ(fetched(fetcher, server.base() + "/missing"), noBody);
    // Nothing listens here.
    EXPECT_EQ(fetched(fetcher, "http://127.0.0.1:1/ok"), noBody);
    NetworkChannelFetcher impatient(300ms);
    EXPECT_EQ(fetched(impatient, server.base() + "/silent"), noBody);
}

TEST(ChannelFetcher, SendsNoCookieAnAnswerSet) {
    LoopbackServer server;
    NetworkChannelFetcher fetcher;
    ASSERT_TRUE(fetched(fetcher, server.base() + "/ok"));
    ASSERT_TRUE(fetched(fetcher, server.base() + "/ok-again"));
    ASSERT_EQ(server.heads.size(), 2);
    EXPECT_FALSE(server.heads[1].toLower().contains("cookie")) << server.heads[1].toStdString();
    EXPECT_TRUE(server.heads[1].startsWith("GET /ok-again HTTP/1.1\r\n"));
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
    LoopbackServer server;
    const SystemClock clock;
    NetworkChannelLookup lookup(std::make_unique<LoopbackFetcher>(server.base()), clock);
    const std::string video = "v:dQw4w9WgXcQ";
    EXPECT_EQ(lookup.cachedChannel(video), YouTube::Channel::unknown());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return lookup.cachedChannel(video) != YouTube::Channel::unknown(); }, 10000));
    EXPECT_EQ(lookup.cachedChannel(video), YouTube::Channel::known("name"));
    ASSERT_EQ(server.heads.size(), 1);
    EXPECT_TRUE(server.heads[0].startsWith("GET /oembed?format=json&url="));
}

} // namespace
} // namespace halvenmoor
