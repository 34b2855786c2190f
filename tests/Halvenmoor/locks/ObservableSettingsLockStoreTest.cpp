#include "Halvenmoor/locks/ObservableSettingsLockStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/Json.h"
#include "tests/support/AppScopes.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

TEST(ObservableSettingsLockStoreTest, SignalsEachChangeAndSavesTheCover) {
    QTemporaryDir folder;
    const std::filesystem::path path = folder.path().toStdString();
    ObservableSettingsLockStore store(path);
    QSignalSpy value(&store, &ObservableSettingsLockStore::valueChanged);
    QSignalSpy open(&store, &ObservableSettingsLockStore::openUntilChanged);
    int enforced = 0;
    store.store().onChange = [&] { ++enforced; };

    store.setCoversBlocks(true);
    store.setCoversBlocks(true);
    EXPECT_EQ(value.count(), 1);
    EXPECT_EQ(enforced, 2) << "every save runs the enforcement pass";
    store.setOpenUntil(Date::fromUnix(5000));
    store.setLock(BlockLock::delay(30));
    EXPECT_EQ(open.count(), 2);
    EXPECT_EQ(value.count(), 2);
    EXPECT_EQ(parseJson(testing::fileContents(path / "settings-lock.json")),
              parseJson(R"({"lock":{"delay":{"seconds":30}},"coversBlocks":true})"));
}

TEST(ObservableSettingsLockStoreTest, DressesTheLockAsABlockNamedInTheAppLanguage) {
    QTemporaryDir folder;
    ObservableSettingsLockStore store(folder.path().toStdString());
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const Block block = store.asBlock();
    EXPECT_EQ(QString::fromStdString(block.name), localized(QStringLiteral("Settings")));
    EXPECT_NE(block.name, "Settings");
    EXPECT_TRUE(block.isEnabled);
}

} // namespace
} // namespace halvenmoor
