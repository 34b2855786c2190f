// Pictures of the lock and unlock sheets of every kind and of the settings
// lock section, in every look.

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/LockSheet.h"
#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/locks/ObservableSettingsLockStore.h"
#include "Halvenmoor/locks/SettingsLockScreens.h"
#include "Halvenmoor/locks/UnlockSheet.h"
#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/shell/LockSheetPlaces.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/shell/SectionPage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;
using testing::sampleBlock;

class LocksScreensTest : public testing::ScreenTest {};

// The unlock sheet of each lock kind, part way through where it has a part
// to fill in.
TEST_F(LocksScreensTest, UnlockSheetOfEveryKind) {
    const std::vector<std::pair<QString, BlockLock>> locks = {
        {QStringLiteral("timer"), BlockLock::timer(Date::now() + 7200)},
        {QStringLiteral("timerange"), BlockLock::timeRange({9, 0}, {17, 0}, {Weekday::monday})},
        {QStringLiteral("randomtext"), BlockLock::randomText({ChallengeStyle::characters, 64})},
        {QStringLiteral("delay"), BlockLock::delay(600)},
        {QStringLiteral("restart"), BlockLock::restart("boot")},
        {QStringLiteral("password"), BlockLock::password("right")},
        {QStringLiteral("location"), BlockLock::location(PlaceMode::only, {Uuid::random()})},
    };
    QTemporaryDir folder;
    QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
    PasswordBackOff backOff(defaults);
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const auto& [name, lock] : locks) {
            Block block = sampleBlock(testing::longNames::block, false);
            block.lock = lock;
            UnlockSheetServices services;
            services.backOff = &backOff;
            UnlockSheet sheet(services, block, UnlockPurpose::block, {},
                              QStringLiteral("Hk7mQx2pZr9wTb4nVc6yLs3dFg8jRt5e"
                                             "Wq2xNp7kMz4bYh9cJv3tGs6dLf8rPw5a"));
            sheet.setLayoutDirection(QApplication::layoutDirection());
            sheet.show();
            if (sheet.typingField() != nullptr) {
                QTest::keyClicks(sheet.typingField(), QStringLiteral("Hk7mQx"));
            }
            save(sheet, QStringLiteral("unlock-%1-%2").arg(name, look.name()));
        }
    }
}

// A places store with two saved places, the second where the computer is.
struct TwoPlaces {
    TwoPlaces() {
        PlacesStore::Services services;
        services.secrets = &secrets;
        services.location =
            std::make_unique<testing::FakeLocation>(std::make_shared<testing::FakeLocation::Record>());
        store = std::make_unique<PlacesStore>(folder.path().toStdString(), std::move(services));
        for (const auto& [name, latitude] : {std::pair{testing::longNames::place, 52.5200},
                                             std::pair{testing::longNames::arabicPlace, 52.5230}}) {
            std::optional<std::optional<Uuid>> added;
            store->add(QString::fromUtf8(name), latitude, 13.405, 250,
                       [&](std::optional<Uuid> id) { added = id; });
            EXPECT_TRUE(testing::waitUntil([&] { return added.has_value(); }));
        }
        store->takeFix(LocationFix{52.5230, 13.405, 30, Date::now()});
    }
    QTemporaryDir folder;
    testing::MemorySecrets secrets;
    std::unique_ptr<PlacesStore> store;
};

TEST_F(LocksScreensTest, LockSheetOfEveryKind) {
    TwoPlaces places;
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const LockKind kind : allLockKinds()) {
            Block block = sampleBlock(testing::longNames::block, false);
            block.isEnabled = false;
            testing::FakeLockQuestions locks;
            locks.bootIDIs = [] { return std::optional<std::string>("boot"); };
            LockSheetServices services;
            services.storedBlock = [block](const Uuid&) { return std::optional<Block>(block); };
            services.locks = &locks;
            LockSheetSamples samples{
                std::string("Hk7mQx2pZr9wTb4nVc6yLs3dFg8jRt5eWq2xNp7kMz4bYh9cJv3tGs6dLf8rPw5a") +
                    std::string(448, 'x'),
                {}};
            LockSheet sheet(services, block, {}, samples, lockSheetPlaces(*places.store, {}));
            sheet.setLayoutDirection(QApplication::layoutDirection());
            sheet.show();
            sheet.choose(kind);
            if (kind == LockKind::timer) {
                sheet.presets()->pill(5)->click();
            }
            if (kind == LockKind::password) {
                QTest::keyClicks(sheet.passwordField(), QStringLiteral("Tovrenqua4"));
                QTest::keyClicks(sheet.confirmField(), QStringLiteral("Tovrenqua"));
            }
            save(sheet, QStringLiteral("lock-%1-%2").arg(QString::number(int(kind)), look.name()));
        }
    }
}

TEST_F(LocksScreensTest, SettingsLockSectionAndLockedSettings) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QTemporaryDir folder;
        ObservableSettingsLockStore store(folder.path().toStdString());
        bool engaged = false;
        testing::FakeLockQuestions locks;
        locks.settingsLockEngaged = [&engaged] { return engaged; };
        SettingsLockServices services{.store = &store, .locks = &locks};
        for (const auto& [name, lock] :
             std::vector<std::pair<QString, BlockLock>>{{QStringLiteral("none"), BlockLock::none()},
                                                        {QStringLiteral("delay"), BlockLock::delay(300)}}) {
            store.setLock(lock);
            testing::ScratchDefaults defaults;
            MainWindow window;
            auto* root = new RootView(*defaults);
            auto* settings = new SectionPage(AppSection::settings);
            settings->addContent(new SettingsLockSection(services));
            root->setSectionScreen(AppSection::settings, settings);
            root->navigation().select(AppSection::settings);
            window.setContent(root);
            window.resize(1000, 680);
            window.show();
            save(window, QStringLiteral("settings-lock-%1-%2").arg(name, look.name()));
        }
        engaged = true;
        store.setLock(BlockLock::password("x"));
        LockedSettingsView locked(services);
        locked.resize(700, 500);
        locked.show();
        save(locked, QStringLiteral("settings-locked-%1").arg(look.name()));
    }
}

} // namespace
} // namespace halvenmoor
