#include "Halvenmoor/blocks/ObservableBlocksStore.h"

#include <thread>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/DamagedFile.h"
#include "tests/support/AppScopes.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

QSettings* memoryDefaults(const QTemporaryDir& folder) {
    return new QSettings(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
}

TEST(ObservableBlocksStoreTest, AFirstRunNamesTheBlocksInTheAppLanguage) {
    QTemporaryDir folder;
    std::unique_ptr<QSettings> defaults(memoryDefaults(folder));
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    ObservableBlocksStore store(folder.path().toStdString(), *defaults,
                                {.domains = [](PresetID) { return std::vector<std::string>{}; }});
    ASSERT_EQ(store.blocks().size(), 4u);
    EXPECT_EQ(QString::fromStdString(store.blocks()[0].name), localized(QStringLiteral("Deep Work")));
    EXPECT_NE(store.blocks()[0].name, "Deep Work");
    EXPECT_EQ(QString::fromStdString(store.blocks()[3].name), localized(QStringLiteral("SafeSearch")));
    EXPECT_TRUE(defaults->value(QStringLiteral("addedSafeSearchBlock")).toBool());

    QSignalSpy changed(&store, &ObservableBlocksStore::blocksChanged);
    Block renamed = store.blocks()[1];
    renamed.name = "Mine";
    EXPECT_TRUE(store.save(renamed, false, false));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(store.save(renamed, false, false));
    EXPECT_EQ(changed.count(), 1) << "an equal list is stored silently";
}

// A copy made on another thread (the daemon's) reaches the store on the
// main thread.
TEST(ObservableBlocksStoreTest, ADamagedFileElsewhereShowsWithoutARestart) {
    QTemporaryDir folder;
    std::unique_ptr<QSettings> defaults(memoryDefaults(folder));
    ObservableBlocksStore store(folder.path().toStdString(), *defaults,
                                {.domains = [](PresetID) { return std::vector<std::string>{}; }});
    if (store.damagedFileKept()) {
        GTEST_SKIP() << "an earlier test of this process already kept a damaged file";
    }
    QSignalSpy kept(&store, &ObservableBlocksStore::damagedFileKeptChanged);
    testing::TempFolder other;
    std::thread([&] { keepDamagedFile(other.write("history.json", "{"), Date::now()); }).join();
    EXPECT_FALSE(store.damagedFileKept()) << "not before the main thread runs";
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.damagedFileKept());
    EXPECT_EQ(kept.count(), 1);
}

} // namespace
} // namespace halvenmoor
