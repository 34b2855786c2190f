#include "platform/desktop/Keychain.h"

#include "platform/desktop/QtKeychainStore.h"
#include "tests/Halvenmoor/ChildModes.h"
#include "tests/Halvenmoor/shell/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace halvenmoor {
namespace {

// An in-memory secret service that can be told to fail.
class MemorySecrets final : public SecretStore {
  public:
    std::optional<Bytes> read(const std::string& service, const std::string& account) override {
        if (failReads) {
            return std::nullopt;
        }
        const auto found = items.find({service, account});
        return found == items.end() ? std::nullopt : std::optional<Bytes>(found->second);
    }
    bool write(const std::string& service, const std::string& account, const Bytes& value) override {
        if (failWrites) {
            return false;
        }
        items[{service, account}] = garbleWrites ? Bytes{0} : value;
        return true;
    }
    void remove(const std::string& service, const std::string& account) override {
        items.erase({service, account});
    }

    std::map<std::pair<std::string, std::string>, Bytes> items;
    bool failReads = false;
    bool failWrites = false;
    bool garbleWrites = false;
};

const Bytes firstKey{1, 2, 3};
const Bytes secondKey{9, 8, 7, 6};

TEST(KeychainTest, SavingTwiceLeavesOneItemWithTheSecondValue) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    EXPECT_TRUE(keychain.save(firstKey, "places-key"));
    EXPECT_TRUE(keychain.save(secondKey, "places-key"));
    EXPECT_EQ(secrets.items.size(), 1u);
    EXPECT_EQ(keychain.read("places-key"), secondKey);
}

TEST(KeychainTest, MissingItemsReadAsNothingAndDeleteQuietly) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    EXPECT_EQ(keychain.read("places-key"), std::nullopt);
    keychain.deleteItem("places-key");
    ASSERT_TRUE(keychain.save(firstKey, "places-key"));
    keychain.deleteItem("places-key");
    EXPECT_EQ(keychain.read("places-key"), std::nullopt);
}

TEST(KeychainTest, AnotherServiceNameFindsOnlyItsOwnItems) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    secrets.items[{"com.example.earlier", "places-key"}] = firstKey;
    ASSERT_TRUE(keychain.save(secondKey, "places-key"));
    EXPECT_EQ(keychain.read("places-key", "com.example.earlier"), firstKey);
    EXPECT_EQ(keychain.read("places-key"), secondKey);
    EXPECT_EQ(keychain.read("places-key", "com.example.other"), std::nullopt);
}

TEST(KeychainTest, AFailedSaveKeepsTheOldKeyAndSaysSo) {
    MemorySecrets secrets;
    Keychain keychain(secrets);
    ASSERT_TRUE(keychain.save(firstKey, "places-key"));

    secrets.failWrites = true;
    EXPECT_FALSE(keychain.save(secondKey, "places-key"));
    secrets.failWrites = false;
    EXPECT_EQ(keychain.read("places-key"), firstKey);

    // Stored, but it doesn't read back as written.
    secrets.garbleWrites = true;
    EXPECT_FALSE(keychain.save(secondKey, "places-key"));
    secrets.garbleWrites = false;

    // Written, but it can't be read back.
    secrets.failReads = true;
    EXPECT_FALSE(keychain.save(secondKey, "places-key"));
}

// The desktop's keychain where no secret service runs: saving fails and
// reading finds nothing, and nothing is written to a file instead.
const bool keychainProbe = test::registerChildMode("--keychain-probe", [](int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QtKeychainStore store;
    Keychain keychain(store);
    const bool saved = keychain.save(firstKey, "places-key");
    const bool found = keychain.read("places-key").has_value();
    std::printf("saved=%d found=%d\n", saved ? 1 : 0, found ? 1 : 0);
    return 0;
});

TEST(QtKeychainStoreTest, WithoutASecretServiceNothingIsStoredAnywhere) {
    ASSERT_TRUE(keychainProbe);
    test::PrivateSessionBus bus;
    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    probe.setProcessEnvironment(environment);
    probe.start(QString::fromStdString(test::testProgram()), {QStringLiteral("--keychain-probe")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("saved=0 found=0"));

    QStringList written;
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        written.append(files.next());
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace halvenmoor
