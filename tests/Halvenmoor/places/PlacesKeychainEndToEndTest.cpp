// The places store against the desktop's real Secret Service: gnome-keyring
// started headless on a session bus of the test's own. Each run of the probe
// is one start of the app: the first saves a place, the second finds it.

#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/places/PlacesStore.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/PrivateSessionBus.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

// --places-probe <folder> add|list
const bool placesProbe = testing::registerChildMode("--places-probe", [](int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 4) {
        return 2;
    }
    PlacesStore::Services services;
    services.location =
        std::make_unique<testing::FakeLocation>(std::make_shared<testing::FakeLocation::Record>());
    PlacesStore store(argv[2], std::move(services));
    if (!testing::waitUntil([&] { return !store.loading(); }, 30s)) {
        std::printf("loading\n");
        return 1;
    }
    if (QString::fromUtf8(argv[3]) == QStringLiteral("add")) {
        std::optional<std::optional<Uuid>> added;
        store.add(QStringLiteral("Home"), 52.52, 13.405, 250, [&](std::optional<Uuid> id) { added = id; });
        testing::waitUntil([&] { return added.has_value(); }, 30s);
        std::printf("added=%d\n", added && *added ? 1 : 0);
        return 0;
    }
    std::printf("unreadable=%d places=", store.unreadable() ? 1 : 0);
    for (const Place& place : store.places()) {
        std::printf("%s:%g;", place.name.c_str(), place.radius);
    }
    std::printf("\n");
    return 0;
});

class PlacesKeychainEndToEndTest : public ::testing::Test {
  protected:
    QProcessEnvironment environment() const {
        return testing::homeEnvironment(home_.path(), runtime_.path(), bus_.address());
    }

    QString probe(const QString& action) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QString::fromStdString(testing::testProgram()),
                      {QStringLiteral("--places-probe"), home_.filePath(QStringLiteral("places")), action});
        EXPECT_TRUE(process.waitForFinished(90000));
        EXPECT_EQ(process.exitCode(), 0);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    ~PlacesKeychainEndToEndTest() override {
        if (keyring_.state() != QProcess::NotRunning) {
            keyring_.kill();
            keyring_.waitForFinished(5000);
        }
    }

    testing::PrivateSessionBus bus_;
    QTemporaryDir home_;
    QTemporaryDir runtime_;
    QProcess keyring_;
};

TEST_F(PlacesKeychainEndToEndTest, PlacesSealedUnderTheSecretServiceOpenAtTheNextStart) {
    ASSERT_TRUE(placesProbe);
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty()) {
        GTEST_SKIP() << "gnome-keyring-daemon is not installed (scripts/install-deps installs it).";
    }
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("places"))));
    // Headless: the password on standard input makes and unlocks the login
    // keyring (an empty one makes none, and the first write would prompt).
    keyring_.setProcessEnvironment(environment());
    keyring_.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    ASSERT_TRUE(keyring_.waitForStarted(5000));
    keyring_.write("halvenmoor-test");
    keyring_.closeWriteChannel();
    QDBusConnection connection = bus_.connect(QStringLiteral("keyring-watch"));
    if (!testing::waitUntil(
            [&] {
                return connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
            },
            15s)) {
        GTEST_SKIP() << "gnome-keyring did not offer a Secret Service on the test's bus.";
    }

    EXPECT_EQ(probe(QStringLiteral("add")), QStringLiteral("added=1"));
    const QByteArray sealed = [&] {
        QFile file(home_.filePath(QStringLiteral("places/places.sealed")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(sealed.contains("Home"));
    EXPECT_EQ(probe(QStringLiteral("list")), QStringLiteral("unreadable=0 places=Home:250;"));
}

} // namespace
} // namespace halvenmoor
