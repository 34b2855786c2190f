#include "platform/desktop/Keychain.h"

#include <cstdio>
#include <map>
#include <utility>

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/desktop/QtKeychainStore.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/platform/desktop/PrivateSessionBus.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::MemorySecrets;

// The keychain's calls, each waited for in the event loop. Each checks
// first that the call itself returned without reporting.
std::optional<Bytes> readItem(Keychain& keychain, const std::string& account,
                              const std::string& service = Keychain::serviceName) {
    std::optional<std::optional<Bytes>> read;
    keychain.read(
        account, nullptr, [&read](std::optional<Bytes> value) { read = std::move(value); }, service);
    EXPECT_FALSE(read.has_value()) << "reported from inside the call";
    EXPECT_TRUE(testing::waitUntil([&read] { return read.has_value(); }));
    return read.value_or(std::nullopt);
}

bool saveItem(Keychain& keychain, const Bytes& value, const std::string& account) {
    std::optional<bool> saved;
    keychain.save(value, account, nullptr, [&saved](bool stored) { saved = stored; });
    EXPECT_FALSE(saved.has_value()) << "reported from inside the call";
    EXPECT_TRUE(testing::waitUntil([&saved] { return saved.has_value(); }));
    return saved.value_or(false);
}

void deleteItem(Keychain& keychain, const std::string& account) {
    bool deleted = false;
    keychain.deleteItem(account, nullptr, [&deleted] { deleted = true; });
    EXPECT_FALSE(deleted) << "reported from inside the call";
    EXPECT_TRUE(testing::waitUntil([&deleted] { return deleted; }));
}

const Bytes firstKey{1, 2, 3};
const Bytes secondKey{9, 8, 7, 6};

TEST(KeychainTest, SavingTwiceLeavesOneItemWithTheSecondValue) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    EXPECT_TRUE(saveItem(keychain, firstKey, "places-key"));
    EXPECT_TRUE(saveItem(keychain, secondKey, "places-key"));
    EXPECT_EQ(secrets.items.size(), 1u);
    EXPECT_EQ(readItem(keychain, "places-key"), secondKey);
}

TEST(KeychainTest, MissingItemsReadAsNothingAndDeleteQuietly) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    EXPECT_EQ(readItem(keychain, "places-key"), std::nullopt);
    deleteItem(keychain, "places-key");
    ASSERT_TRUE(saveItem(keychain, firstKey, "places-key"));
    deleteItem(keychain, "places-key");
    EXPECT_EQ(readItem(keychain, "places-key"), std::nullopt);
}

TEST(KeychainTest, AnotherServiceNameFindsOnlyItsOwnItems) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    secrets.items[{"com.example.earlier", "places-key"}] = firstKey;
    ASSERT_TRUE(saveItem(keychain, secondKey, "places-key"));
    EXPECT_EQ(readItem(keychain, "places-key", "com.example.earlier"), firstKey);
    EXPECT_EQ(readItem(keychain, "places-key"), secondKey);
    EXPECT_EQ(readItem(keychain, "places-key", "com.example.other"), std::nullopt);
}

TEST(KeychainTest, AFailedSaveKeepsTheOldKeyAndSaysSo) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    ASSERT_TRUE(saveItem(keychain, firstKey, "places-key"));

    secrets.failWrites = true;
    EXPECT_FALSE(saveItem(keychain, secondKey, "places-key"));
    secrets.failWrites = false;
    EXPECT_EQ(readItem(keychain, "places-key"), firstKey);

    // Stored, but it doesn't read back as written.
    secrets.garbleWrites = true;
    EXPECT_FALSE(saveItem(keychain, secondKey, "places-key"));
    secrets.garbleWrites = false;

    // Written, but it can't be read back.
    secrets.failReads = true;
    EXPECT_FALSE(saveItem(keychain, secondKey, "places-key"));
}

TEST(KeychainTest, ACallerThatIsGoneHearsNothing) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    bool heard = false;
    {
        QObject caller;
        keychain.save(firstKey, "places-key", &caller, [&heard](bool) { heard = true; });
    }
    QObject witness;
    bool done = false;
    keychain.read("places-key", &witness, [&done](std::optional<Bytes>) { done = true; });
    ASSERT_TRUE(testing::waitUntil([&done] { return done; }));
    EXPECT_FALSE(heard);
}

// The desktop's keychain where no secret service runs: saving fails and
// reading finds nothing, and nothing is written to a file instead. The calls
// return at once: a timer that is due runs only after each call has
// returned, in the event loop, as do the answers.
const bool keychainProbe = testing::registerChildMode("--keychain-probe", [](int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QtKeychainStore store;
    Keychain keychain(store);
    int nested = 0;
    bool timerRan = false;
    const auto dueTimer = [&timerRan] {
        timerRan = false;
        QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    };

    std::optional<bool> saved;
    dueTimer();
    keychain.save(firstKey, "places-key", nullptr, [&saved](bool stored) { saved = stored; });
    nested += timerRan || saved.has_value() ? 1 : 0;
    const bool savedInTime = testing::waitUntil([&saved] { return saved.has_value(); }, 30s);

    std::optional<std::optional<Bytes>> found;
    dueTimer();
    keychain.read("places-key", nullptr, [&found](std::optional<Bytes> value) { found = std::move(value); });
    nested += timerRan || found.has_value() ? 1 : 0;
    const bool foundInTime = testing::waitUntil([&found] { return found.has_value(); }, 30s);

    std::printf("saved=%d found=%d nested=%d answered=%d\n", saved.value_or(true) ? 1 : 0,
                found && *found ? 1 : 0, nested, savedInTime && foundInTime ? 1 : 0);
    return 0;
});

TEST(QtKeychainStoreTest, WithoutASecretServiceNothingIsStoredAnywhere) {
    ASSERT_TRUE(keychainProbe);
    testing::PrivateSessionBus bus;
    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcess probe;
    probe.setProcessEnvironment(testing::homeEnvironment(home.path(), runtime.path(), bus.address()));
    probe.start(QString::fromStdString(testing::testProgram()), {QStringLiteral("--keychain-probe")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toStdString(),
              "saved=0 found=0 nested=0 answered=1");

    QStringList written;
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        written.append(files.next());
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace halvenmoor
