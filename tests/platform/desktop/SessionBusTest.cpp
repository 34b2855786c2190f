#include <mutex>
#include <vector>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/ShowWindowSignal.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/PrivateSessionBus.h"

namespace halvenmoor {
namespace {

using testing::waitUntil;

TEST(ShowWindowSignalTest, APostReachesEveryListenerOfTheBus) {
    testing::PrivateSessionBus bus;
    int heard = 0;
    ShowWindowSignal listener([&heard] { ++heard; }, bus.connect(QStringLiteral("listener")));
    ASSERT_TRUE(listener.listening());

    auto poster = bus.connect(QStringLiteral("poster"));
    ASSERT_TRUE(ShowWindowSignal::post(poster));
    ASSERT_TRUE(ShowWindowSignal::post(poster));
    ShowWindowSignal::flush(poster);
    EXPECT_TRUE(waitUntil([&] { return heard == 2; }));
}

TEST(ShowWindowSignalTest, WithoutABusNothingIsPostedOrHeard) {
    const auto none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    EXPECT_FALSE(ShowWindowSignal::post(none));
    ShowWindowSignal::flush(none);
    ShowWindowSignal listener([] {}, none);
    EXPECT_FALSE(listener.listening());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

// A notification server on the test's bus that keeps what it was sent.
class FakeNotificationServer final : public QDBusVirtualObject {
  public:
    struct Notice {
        uint replaces;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    explicit FakeNotificationServer(bool markup) : markup_(markup) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("GetCapabilities")) {
            QStringList capabilities{QStringLiteral("body")};
            if (markup_) {
                capabilities.append(QStringLiteral("body-markup"));
            }
            connection.send(message.createReply(QVariant::fromValue(capabilities)));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            const auto arguments = message.arguments();
            std::lock_guard lock(mutex_);
            const uint replaces = arguments.value(1).toUInt();
            notices_.push_back(Notice{replaces, arguments.value(3).toString(), arguments.value(4).toString(),
                                      qdbus_cast<QVariantMap>(arguments.value(6))});
            const uint id = replaces != 0 ? replaces : ++lastID_;
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification")) {
            std::lock_guard lock(mutex_);
            closed_.push_back(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    std::vector<uint> closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::vector<Notice> notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }

  private:
    bool markup_;
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
    std::vector<uint> closed_;
    uint lastID_ = 40;
};

class DesktopNotificationsTest : public ::testing::Test {
  protected:
    ~DesktopNotificationsTest() override {
        serverThread_.quit();
        serverThread_.wait();
    }
    // The server answers on a thread of its own, as another process would,
    // so a blocking call from the main thread gets its answer.
    void serve(bool markup) {
        server_ = std::make_unique<FakeNotificationServer>(markup);
        server_->moveToThread(&serverThread_);
        serverThread_.start();
        auto connection = bus_.connect(QStringLiteral("server"));
        ASSERT_TRUE(
            connection.registerVirtualObject(QLatin1String(DesktopNotifications::path), server_.get()));
        ASSERT_TRUE(connection.registerService(QLatin1String(DesktopNotifications::service)));
    }
    void waitForNotices(std::size_t count) {
        EXPECT_TRUE(waitUntil([&] { return server_->notices().size() >= count; })) << count;
    }

    testing::PrivateSessionBus bus_;
    std::unique_ptr<FakeNotificationServer> server_;
    QThread serverThread_;
};

TEST_F(DesktopNotificationsTest, ALaterPostWithTheSameIdentifierReplacesTheEarlier) {
    serve(false);
    DesktopNotifications notifications(bus_.connect(QStringLiteral("client")));
    notifications.post(QStringLiteral("exposed"), QStringLiteral("Focus isn't blocking websites"),
                       QStringLiteral("Open Halven Moor and connect a browser."));
    waitForNotices(1);
    // The server's number has to be back before the next post can replace it.
    ASSERT_TRUE(waitUntil([&] { return notifications.shownID(QStringLiteral("exposed")) != 0; }));
    notifications.post(QStringLiteral("blocked-example.com"), QStringLiteral("Blocked by Halven Moor"),
                       QStringLiteral("example.com"));
    waitForNotices(2);
    notifications.post(QStringLiteral("exposed"), QStringLiteral("Evening isn't blocking websites"),
                       QStringLiteral("Open Halven Moor and connect a browser."));
    waitForNotices(3);

    const auto notices = server_->notices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].replaces, 0u);
    EXPECT_EQ(notices[0].summary, QStringLiteral("Focus isn't blocking websites"));
    EXPECT_EQ(notices[0].hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("com.halvenmoor.app"));
    EXPECT_EQ(notices[1].replaces, 0u);
    EXPECT_EQ(notices[2].replaces, 41u);
}

// A notice taken away is closed by the server's number, once that is known
// (a notice withdrawn before the server answered its post is closed when it
// does); the next post of its identifier is a new notice.
TEST_F(DesktopNotificationsTest, AWithdrawnNoticeIsClosed) {
    serve(false);
    DesktopNotifications notifications(bus_.connect(QStringLiteral("client")));
    const QString closing = QStringLiteral("closing-org.chromium.Chromium");
    notifications.post(closing, QStringLiteral("Chromium closes in 60 seconds"),
                       QStringLiteral("Connect it to keep using it."));
    notifications.withdraw(closing);
    EXPECT_TRUE(waitUntil([&] { return server_->closed() == std::vector<uint>{41}; }));

    notifications.post(closing, QStringLiteral("Chromium closes in 30 seconds"),
                       QStringLiteral("Connect it to keep using it."));
    waitForNotices(2);
    EXPECT_EQ(server_->notices().at(1).replaces, 0u);
    ASSERT_TRUE(waitUntil([&] { return notifications.shownID(closing) == 42; }));
    notifications.withdraw(closing);
    EXPECT_TRUE(waitUntil([&] { return server_->closed() == std::vector<uint>{41, 42}; }));
    EXPECT_EQ(notifications.shownID(closing), 0u);
}

TEST_F(DesktopNotificationsTest, BodiesAreNeverReadAsMarkup) {
    serve(true);
    DesktopNotifications notifications(bus_.connect(QStringLiteral("client")));
    notifications.post(QStringLiteral("guard-x"), QStringLiteral("Closed while locked."),
                       QStringLiteral("<b>Tom & Jerry</b>"));
    waitForNotices(1);
    EXPECT_EQ(server_->notices().at(0).body, QStringLiteral("&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;"));
}

} // namespace
} // namespace halvenmoor
