// Pictures of the shell for a person to look at: the main window on every
// section, the tray's panel and picture, and the shared controls, in English
// and Arabic, dark and light.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/blocks/AppsTab.h"
#include "Halvenmoor/blocks/BlockEditor.h"
#include "Halvenmoor/blocks/BlockIconPicker.h"
#include "Halvenmoor/blocks/BlockRowLook.h"
#include "Halvenmoor/blocks/BlocksView.h"
#include "Halvenmoor/blocks/ObservableBlocksStore.h"
#include "Halvenmoor/browser/BrowserProtectionCard.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/browser/ClosingBanner.h"
#include "Halvenmoor/browser/ConnectStepsSheet.h"
#include "Halvenmoor/control/ClaudeSection.h"
#include "Halvenmoor/locks/LockSheet.h"
#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/locks/ObservableSettingsLockStore.h"
#include "Halvenmoor/locks/SettingsLockScreens.h"
#include "Halvenmoor/locks/UnlockSheet.h"
#include "Halvenmoor/look/AppLook.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/opens/OpenControl.h"
#include "Halvenmoor/places/PlaceLockForm.h"
#include "Halvenmoor/places/PlacePicker.h"
#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/schedules/ObservableSchedulesStore.h"
#include "Halvenmoor/schedules/ScheduleEditor.h"
#include "Halvenmoor/schedules/SchedulesView.h"
#include "Halvenmoor/schedules/WeekdayNames.h"
#include "Halvenmoor/sessions/FirmExitSheet.h"
#include "Halvenmoor/sessions/HistoryView.h"
#include "Halvenmoor/sessions/HomeView.h"
#include "Halvenmoor/sessions/InsightsCard.h"
#include "Halvenmoor/sessions/LockedConfirmationSheet.h"
#include "Halvenmoor/sessions/NowView.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/sessions/ObservableHistoryStore.h"
#include "Halvenmoor/sessions/SessionRing.h"
#include "Halvenmoor/shell/LockSheetPlaces.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarLabel.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/shell/SectionPage.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "Halvenmoor/ui/Card.h"
#include "Halvenmoor/ui/Chip.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/Logo.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PlainDateField.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/Shield.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "tests/Halvenmoor/blocks/BlockEditorTestSupport.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/Halvenmoor/shell/ShellTestSupport.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/Berlin.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;

class ScreensTest : public testing::ScreenTest {};

Block sampleBlock(const char* name, bool empty) {
    Block block;
    block.id = Uuid::random();
    block.name = name;
    if (!empty) {
        block.websites.push_back(WebsiteRule{"example.com", false});
    }
    return block;
}

TEST_F(ScreensTest, MainWindowOnEverySection) {
    const DaemonState& state = DaemonState::empty();
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        MainWindow window;
        auto* root = new RootView(*defaults);
        window.setContent(root);
        window.resize(1100, 720);
        window.show();
        EXPECT_FALSE(state.activeSession);
        for (const AppSection section : allAppSections) {
            root->navigation().select(section);
            // The settings section shows the sidebar's footer of an open settings lock.
            const Date now = Date::now();
            root->setSettingsOpen(section == AppSection::settings, now + 600, now);
            EXPECT_EQ(window.layoutDirection(),
                      look.language == AppLanguage::Choice::arabic ? Qt::RightToLeft : Qt::LeftToRight);
            save(window, QStringLiteral("main-%1-%2").arg(rawValue(section), look.name()));
        }
    }
}

// The blocks list with one block of each kind: on, off, locked, SafeSearch
// only, and the warning of a damaged file.
TEST_F(ScreensTest, BlocksListAndIconPicker) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QTemporaryDir folder;
        QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        // A record whose lock can't be read: the file is moved aside.
        QFile damaged(folder.filePath(QStringLiteral("blocks.json")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(
            R"([{"id": "11111111-1111-4111-8111-111111111111", "name": "Old", "lock": {"timer": {}}}])");
        damaged.close();
        ObservableBlocksStore store(folder.path().toStdString(), defaults,
                                    {.domains = [](PresetID) { return std::vector<std::string>{}; }});
        Block on = sampleBlock("Deep work", false);
        on.icon = "block-deepwork";
        on.isEnabled = true;
        on.websites.push_back(WebsiteRule{"news.example", false});
        on.websites.push_back(WebsiteRule{"video.example", false});
        on.apps = {AppRule{"org.example.Chat", "Chat", std::nullopt},
                   AppRule{"org.example.Game", "Game", std::nullopt}};
        Block off = sampleBlock("Evenings", false);
        off.icon = "moon";
        off.openLimit = OpenLimit{3, 5};
        Block locked = sampleBlock("Study", false);
        locked.icon = "block-study";
        locked.isEnabled = true;
        locked.lock = BlockLock::timer(Date::now() + 3600);
        Block safeSearch = sampleBlock("SafeSearch", true);
        safeSearch.icon = "block-safesearch";
        safeSearch.safeSearch = true;
        safeSearch.isEnabled = true;
        store.store().setBlocks({on, off, locked, safeSearch, sampleBlock("New Block", true)});
        ASSERT_TRUE(store.damagedFileKept());

        BlocksServices services;
        services.store = &store;
        services.isBlockLocked = [id = locked.id](const Block& block) { return block.id == id; };
        MainWindow window;
        auto* view = new BlocksView(services);
        window.setContent(view);
        window.resize(1000, 760);
        window.show();
        save(window, QStringLiteral("blocks-list-%1").arg(look.name()));

        BlockIconPicker picker(QStringLiteral("book"));
        picker.setAttribute(Qt::WA_DeleteOnClose, false);
        picker.setLayoutDirection(QApplication::layoutDirection());
        picker.show();
        save(picker, QStringLiteral("blocks-icon-picker-%1").arg(look.name()));
    }
}

TEST_F(ScreensTest, TrayPanelAndPicture) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setBlocks({sampleBlock("Deep work", false), sampleBlock("Evenings", true)});
            panel.setBrowsers({true, true, std::nullopt});
            panel.setSession(DaemonState::empty().activeSession);
            panel.show();
            panel.adjustSize();
            save(panel, QStringLiteral("tray-panel-quickstart-%1").arg(look.name()));
        }
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setBlocks({});
            panel.setBrowsers({true, false, std::nullopt});
            panel.show();
            panel.adjustSize();
            save(panel, QStringLiteral("tray-panel-noblocks-%1").arg(look.name()));
        }
        {
            Session session;
            session.blockName = "Deep work";
            session.tier = Tier::firm;
            session.startedAt = Date::now() - 600;
            session.endsAt = Date::now() + 2400;
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setSession(session);
            panel.setBrowsers(
                {true, true, QStringLiteral("Websites aren't blocked: no browser is connected.")});
            panel.show();
            panel.adjustSize();
            save(panel, QStringLiteral("tray-panel-session-%1").arg(look.name()));
        }
    }
    // The tray's pictures at the sizes desktops ask for.
    const Date now = Date::now();
    Session session;
    session.endsAt = now + 1500;
    const std::vector<MenuBarLabelContent> labels{
        menuBarLabel({{}, std::nullopt, std::nullopt, now, now}),
        menuBarLabel({{}, session, std::nullopt, now, now}),
        menuBarLabel({{{QStringLiteral("Zen"), 42}}, std::nullopt, std::nullopt, now, now}),
        menuBarLabel({{}, std::nullopt, TimedOpenPass{QStringLiteral("Social"), now + 7300}, now, now})};
    // On a dark and on a light panel, at 16, 22 and 32 pixels.
    QPixmap strip(int(labels.size()) * 100, 2 * 48);
    strip.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&strip);
    painter.fillRect(QRect(0, 48, strip.width(), 48), QColor(0xEE, 0xEE, 0xEE));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const QIcon icon = menuBarIcon(labels[i]);
        for (int row = 0; row < 2; ++row) {
            const int x = int(i) * 100 + 8;
            const int y = row * 48;
            painter.drawPixmap(x, y + 16, icon.pixmap(16, 16));
            painter.drawPixmap(x + 22, y + 13, icon.pixmap(22, 22));
            painter.drawPixmap(x + 52, y + 8, icon.pixmap(32, 32));
        }
    }
    painter.end();
    ASSERT_TRUE(strip.save(testing::screensFolder().filePath(QStringLiteral("tray-icons.png"))));
}

// The block editor on each tab, and a locked block's editor with its banner.
TEST_F(ScreensTest, BlockEditorOnEveryTab) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::EditorWorld world;
        for (const char* app : {"chromium", "vim", "python3.11"}) {
            world.installed.push_back({std::string("org.example.") + app, app,
                                       std::string("/usr/share/applications/") + app + ".desktop"});
        }
        world.installed.push_back({"org.example.Chat", "Chat", std::nullopt});
        Block block = testing::sampleStoredBlock("Deep work");
        block.icon = "block-deepwork";
        block.lock = BlockLock::none();
        block.websites = {
            {"youtube.com", false},          {"reddit.com", false}, {"search:celebrity gossip", false},
            {"youtube.com/@lectures", true}, {"*.xxx", false},      {"url:shorts", false}};
        block.apps = {{"org.example.vim", "vim", std::nullopt}};
        block.openLimit = OpenLimit::standard();
        world.blocks.push_back(block);
        {
            BlockEditor editor(world.services(), block, false);
            editor.setLayoutDirection(QApplication::layoutDirection());
            editor.show();
            for (const auto tab : BlockEditorModel::allTabs) {
                editor.showTab(tab);
                if (editor.appsTab()) {
                    editor.appsTab()->reload();
                }
                save(editor, QStringLiteral("editor-%1-%2")
                                 .arg(BlockEditorModel::rawValue(tab).toLower().replace(QLatin1Char(' '),
                                                                                        QLatin1Char('-')),
                                      look.name()));
            }
        }
        {
            world.locked.insert(block.id);
            BlockEditor editor(world.services(), block, false);
            editor.setLayoutDirection(QApplication::layoutDirection());
            editor.show();
            save(editor, QStringLiteral("editor-locked-%1").arg(look.name()));
        }
        {
            Block fresh;
            fresh.id = Uuid::random();
            BlockEditor editor(world.services(), fresh, true);
            editor.setLayoutDirection(QApplication::layoutDirection());
            editor.show();
            save(editor, QStringLiteral("editor-new-%1").arg(look.name()));
        }
    }
}

// Every shared control once, in a column.
QWidget* controlsGallery() {
    auto* gallery = new QWidget;
    gallery->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(gallery);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(new SheetHeader(QStringLiteral("Block"), QStringLiteral("Deep work"), [] {}));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new DisplayText(localized(QStringLiteral("Settings"))));
    titleRow->addStretch(1);
    titleRow->addWidget(new Logo(38, false, PaletteColor::ink));
    titleRow->addWidget(new Logo(38, true, PaletteColor::accent));
    titleRow->addWidget(new Shield(48, true));
    titleRow->addWidget(new Shield(48, false));
    column->addLayout(titleRow);

    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipRow->addWidget(new Chip(localized(QStringLiteral("Gentle")), Chip::Tone::neutral));
    chipRow->addWidget(new Chip(localized(QStringLiteral("Firm")), Chip::Tone::accent));
    chipRow->addWidget(new Chip(localized(QStringLiteral("Locked")), Chip::Tone::warn));
    chipRow->addWidget(new Chip(QStringLiteral("example.com"), Chip::Tone::strike));
    chipRow->addStretch(1);
    column->addWidget(new Card(16, chips));

    auto* group = new SettingsGroup(localized(QStringLiteral("Background")));
    auto* switchOn = new AccentSwitch(false);
    switchOn->setChecked(true);
    group->addRow(new FormRow(
        localized(QStringLiteral("Keep blocking when Halven Moor is closed")), false,
        new TextLabel(localized(QStringLiteral("Always on")), systemFont(13), PaletteColor::inkMuted)));
    group->addRow(new ToggleRow(localized(QStringLiteral("Keep blocking when Halven Moor is closed")),
                                localized(QStringLiteral("Also starts at login.")), true, true,
                                std::nullopt));
    group->addRow(new ToggleRow(localized(QStringLiteral("Keep blocking when Halven Moor is closed")),
                                localized(QStringLiteral("Can't be turned off while something is locked.")),
                                true, false, std::nullopt));
    group->addRow(new FormRow(localized(QStringLiteral("Ends %@"), {QStringLiteral("…")}), true, switchOn));
    const Date date = Date::fromUnix(1709649000);
    group->addRow(new FormRow(localized(QStringLiteral("Schedules")), true,
                              new PlainDateField(date, true, false, std::nullopt)));
    group->addRow(new FormRow(localized(QStringLiteral("Statistics")), true,
                              new PlainDateField(date, false, true, std::nullopt)));
    column->addWidget(group);

    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("example.com"));
    applyPlainFieldLook(field);
    column->addWidget(field);

    auto* menu = new MenuField(localized(QStringLiteral("Choose a block")), QIcon(), nullptr);
    column->addWidget(menu);
    std::vector<PillChoice::Option> durations{{localized(QStringLiteral("%lldm"), {25}), QVariant(1500.0)},
                                              {localized(QStringLiteral("%lldm"), {50}), QVariant(3000.0)},
                                              {localized(QStringLiteral("%lldh"), {2}), QVariant(7200.0)}};
    column->addWidget(new PillChoice(std::move(durations), QVariant(3000.0)));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Cancel")), false, true, [] {}));
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Export…")), false, false, [] {}));
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Turn on")), true, true, [] {}));
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Turn on")), true, false, [] {}));
    auto* small = new AccentSwitch(true);
    buttons->addWidget(small);
    auto* disabled = new AccentSwitch(true);
    disabled->setChecked(true);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(new PrimaryButton(localized(QStringLiteral("Start")), true, [] {}));
    column->addWidget(new PrimaryButton(localized(QStringLiteral("Start")), false, [] {}));
    column->addStretch(1);
    return gallery;
}

TEST_F(ScreensTest, SharedControls) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        std::unique_ptr<QWidget> gallery(controlsGallery());
        gallery->resize(520, 900);
        gallery->show();
        save(*gallery, QStringLiteral("controls-%1").arg(look.name()));
    }
}

const Browser chrome{"com.google.Chrome", "Google Chrome"};
const Browser chromium{"org.chromium.Chromium", "Chromium"};
const Browser brave{"com.brave.Browser", "Brave"};
const Browser vivaldi{"com.vivaldi.Vivaldi", "Vivaldi"};
const Browser firefox{"org.mozilla.firefox", "Firefox"};

// Connected and running, connected and not running, refused with its hint,
// not asked yet; browsers that can't be blocked; two closing.
BrowserViewState mixedBrowsers() {
    using Access = BrowserBlocker::Access;
    return BrowserViewState{.installed = {chrome, chromium, brave, vivaldi},
                            .access = {{chrome.id, Access::connected},
                                       {chromium.id, Access::connected},
                                       {brave.id, Access::denied}},
                            .running = {chrome.id},
                            .unsupported = {firefox},
                            .notes = {{brave.id, localized(QStringLiteral("%@ didn't answer. Try again."),
                                                           {QStringLiteral("Brave")})}},
                            .checked = true,
                            .closing = {{vivaldi, 42, true}, {firefox, 17, false}}};
}

// The browser views in every state, in a column.
QWidget* browserGallery(BrowserViewSource& mixed, BrowserViewSource& connecting, BrowserViewSource& none,
                        BrowserViewSource& closingConnectable) {
    auto* gallery = new QWidget;
    gallery->setAutoFillBackground(true);
    auto* columns = new QHBoxLayout(gallery);
    columns->setContentsMargins(24, 24, 24, 24);
    columns->setSpacing(24);
    auto* left = new QVBoxLayout;
    left->setSpacing(24);
    left->addWidget(new BrowserProtectionCard(mixed));
    left->addWidget(new BrowserProtectionCard(connecting));
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(24);
    right->addWidget(new BrowserProtectionCard(none));
    right->addWidget(new ClosingBanner(mixed));
    right->addWidget(new ClosingBanner(closingConnectable));
    right->addWidget(new ClosingBanner(connecting));
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    return gallery;
}

TEST_F(ScreensTest, BrowserViews) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        BrowserViewSource mixed(mixedBrowsers(), {});
        BrowserViewSource connecting(
            BrowserViewState{.installed = {chrome, chromium, brave},
                             .access = {{chromium.id, BrowserBlocker::Access::denied}},
                             .connecting = chrome.id,
                             .checked = true,
                             .closing = {{chrome, 8, true}}},
            {});
        BrowserViewSource none(BrowserViewState{.unsupported = {firefox}, .checked = true}, {});
        BrowserViewSource closingConnectable(
            BrowserViewState{.installed = {brave}, .closing = {{brave, 1, true}}}, {});
        {
            std::unique_ptr<QWidget> gallery(browserGallery(mixed, connecting, none, closingConnectable));
            gallery->resize(860, 560);
            gallery->show();
            save(*gallery, QStringLiteral("browsers-%1").arg(look.name()));
        }
        {
            // Home's stand-in with the card, under the closing banner.
            testing::ScratchDefaults defaults;
            MainWindow window;
            auto* root = new RootView(*defaults);
            root->setClosingBanner(new ClosingBanner(mixed));
            root->setBrowsersClosing(true);
            auto* home = new SectionPage(AppSection::home);
            auto* card = new BrowserProtectionCard(mixed);
            card->setFixedWidth(290);
            home->addContent(card);
            root->setSectionScreen(AppSection::home, home);
            root->navigation().select(AppSection::home);
            window.setContent(root);
            window.resize(1100, 720);
            window.show();
            save(window, QStringLiteral("main-home-browsers-%1").arg(look.name()));
        }
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setClosingBanner(new ClosingBanner(closingConnectable));
            panel.setBlocks({sampleBlock("Deep work", false)});
            panel.setBrowsers({true, true, std::nullopt});
            panel.show();
            panel.adjustSize();
            panel.resize(280, panel.heightForWidth(280));
            save(panel, QStringLiteral("tray-panel-closing-%1").arg(look.name()));
        }
        {
            // What Connect shows: the installer's steps for a browser.
            NativeHostInstaller::Result result;
            result.extensionsPage = "chrome://extensions";
            result.extensionFolder = "/usr/share/halvenmoor/browser-extension/chromium";
            ConnectStepsSheet sheet(ConnectSteps::of(chromium, result));
            sheet.setLayoutDirection(QApplication::layoutDirection());
            sheet.show();
            sheet.resize(sheet.width(), sheet.heightForWidth(sheet.width()));
            save(sheet, QStringLiteral("browser-connect-steps-%1").arg(look.name()));
        }
    }
}

} // namespace
} // namespace halvenmoor

namespace halvenmoor {
namespace {

// The unlock sheet of each lock kind, part way through where it has a part
// to fill in.
TEST_F(ScreensTest, UnlockSheetOfEveryKind) {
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
            Block block = sampleBlock("Deep Work", false);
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
        for (const auto& [name, latitude] : {std::pair{"Masjid", 52.5200}, std::pair{"Home", 52.5230}}) {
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

TEST_F(ScreensTest, LockSheetOfEveryKind) {
    TwoPlaces places;
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const LockKind kind : allLockKinds()) {
            Block block = sampleBlock("Deep Work", false);
            block.isEnabled = false;
            LockSheetServices services;
            services.storedBlock = [block](const Uuid&) { return std::optional<Block>(block); };
            services.bootSessionID = [] { return std::optional<std::string>("boot"); };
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

TEST_F(ScreensTest, ClaudeSectionInTheSettings) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        MainWindow window;
        auto* root = new RootView(*defaults);
        auto* settings = new SectionPage(AppSection::settings);
        // A long path with a space: quoted, and cut in the middle.
        auto* section = new ClaudeSection(
            QStringLiteral("/home/sam/Applications/Halven Moor 1.3.2/usr/local/bin/halvenmoor-mcp"), nullptr);
        settings->addContent(section);
        root->setSectionScreen(AppSection::settings, settings);
        root->navigation().select(AppSection::settings);
        window.setContent(root);
        window.resize(1000, 680);
        window.show();
        save(window, QStringLiteral("main-settings-claude-%1").arg(look.name()));
        section->copy();
        save(*section, QStringLiteral("claude-section-copied-%1").arg(look.name()));
    }
}

TEST_F(ScreensTest, SettingsLockSectionAndLockedSettings) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QTemporaryDir folder;
        ObservableSettingsLockStore store(folder.path().toStdString());
        bool engaged = false;
        SettingsLockServices services{.store = &store, .engaged = [&engaged] { return engaged; }};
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

// The Sessions, Statistics and Home screens with a running session and with
// a history of finished sessions.
struct SessionScene {
    DaemonState state;
    std::vector<Block> blocks;
    bool connected = true;
    std::optional<QString> warning;

    SessionViewServices services() {
        SessionViewServices s;
        s.session.block = [this](const Uuid& id) -> std::optional<Block> {
            for (const Block& block : blocks) {
                if (block.id == id) {
                    return block;
                }
            }
            return std::nullopt;
        };
        s.session.startSession = [](const StartSessionRequest&, QObject*,
                                    std::function<void(std::exception_ptr)>) {};
        s.session.requestEnd = [](QObject*,
                                  std::function<void(std::optional<EndChallenge>, std::exception_ptr)>) {};
        s.session.cancelPendingEnd = [](QObject*, std::function<void()>) {};
        s.session.submitEndChallenge = [](const std::string&, QObject*, std::function<void(bool)>) {};
        s.session.refresh = [](QObject*, std::function<void()> done) { done(); };
        s.state = [this]() -> const DaemonState& { return state; };
        s.now = [] { return testing::monday0900(); };
        s.blocks = [this] { return blocks; };
        s.browserConnected = [this] { return connected; };
        s.browserWarning = [this] { return warning; };
        s.blockIcon = [](const QString& icon) {
            return QIcon(blockArtImage(blockArtFromIcon(icon.toStdString()), 2));
        };
        s.typingField = [](QWidget* parent, std::function<void(const QString&)>, std::function<void()>) {
            auto* field = new NoPasteTextField(localized(QStringLiteral("Type here")), parent);
            return SessionViewServices::TypingField{field,
                                                    [field](const QString& text) { field->setTyped(text); }};
        };
        return s;
    }
};

std::vector<SessionRecord> sampleHistory() {
    const Date now = testing::monday0900();
    std::vector<SessionRecord> records;
    const std::vector<std::tuple<double, double, const char*, Tier, bool>> rows{
        {-7 * 86400 - 3600, 5400, "Deep work", Tier::firm, false},
        {-3 * 86400, 3000, "Study", Tier::gentle, false},
        {-2 * 86400, 1500, "Deep work", Tier::firm, true},
        {-86400 - 7200, 7200, "Deep work", Tier::firm, false},
        {-86400, 3000, "Study", Tier::gentle, false},
        {-2 * 3600, 3000, "Deep work", Tier::firm, false},
        {-3600 + 600, 1200, "No social", Tier::gentle, true},
    };
    for (const auto& [offset, length, name, tier, early] : rows) {
        records.push_back(SessionRecord{Uuid::random(), name, tier, now + offset, now + offset + length,
                                        early, std::nullopt});
    }
    return records;
}

Session sampleSession(Tier tier, const Uuid& blockID) {
    Session session;
    session.id = Uuid::random();
    session.blockID = blockID;
    session.blockName = "Deep work";
    session.tier = tier;
    session.startedAt = testing::monday0900() - 1234;
    session.endsAt = session.startedAt + 3000;
    return session;
}

TEST_F(ScreensTest, SessionsHistoryAndHome) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        SessionScene scene;
        Block deep = sampleBlock("Deep work", false);
        deep.icon = "block-deepwork";
        deep.isEnabled = true;
        deep.apps.push_back(AppRule{"org.example.Chat", "Chat", std::nullopt});
        Block study = sampleBlock("Study", false);
        study.icon = "block-study";
        study.isEnabled = true;
        study.lock = BlockLock::timer(Date::now() + 3600);
        Block empty = sampleBlock("Empty", true);
        scene.blocks = {deep, study, empty};
        const auto history = sampleHistory();
        scene.state.recentRecords = history;

        // Sessions, idle: the start card and the recent list.
        {
            MainWindow window;
            auto* now = new NowView(scene.services());
            window.setContent(now);
            window.resize(1000, 760);
            window.show();
            save(window, QStringLiteral("sessions-idle-%1").arg(look.name()));
            // The Locked confirmation, reached only with a state that has a guard.
            now->model().setDuration(9 * 3600);
            LockedConfirmationSheet sheet(now->model(), false, {});
            sheet.setLayoutDirection(QApplication::layoutDirection());
            sheet.show();
            save(sheet, QStringLiteral("sessions-locked-confirmation-%1").arg(look.name()));
        }
        // Sessions, running: gentle with blocked items and a warning; firm waiting to end.
        for (const Tier tier : {Tier::gentle, Tier::firm}) {
            scene.state.activeSession = sampleSession(tier, deep.id);
            if (tier == Tier::firm) {
                scene.state.activeSession->pendingEnd =
                    PendingEnd{testing::monday0900() - 60, testing::monday0900() + 840};
                scene.warning.reset();
            } else {
                scene.warning =
                    localized(QStringLiteral("No browser is connected, so websites aren't blocked."));
                for (const char* site : {"news.example", "video.example", "org.example.Chat",
                                         "social.example", "mail.example"}) {
                    scene.state.recentBlocked.push_back(
                        BlockedEvent{BlockedEvent::Kind::host, site, Date{}, {}});
                }
            }
            MainWindow window;
            auto* now = new NowView(scene.services());
            window.setContent(now);
            window.resize(1000, 760);
            window.show();
            save(window, QStringLiteral("sessions-running-%1-%2")
                             .arg(QString::fromStdString(std::string(rawValue(tier))), look.name()));
            if (tier == Tier::firm) {
                now->model().setChallenge(
                    EndChallenge::firm(std::string(64, 'k') + "Qx7pLm2vTz9", testing::monday0900() + 840));
                now->model().setTyped(QStringLiteral("kkkkkkkk"));
                FirmExitSheet sheet(scene.services(), now->model(),
                                    ChallengeSpec{ChallengeStyle::characters, 75});
                sheet.setLayoutDirection(QApplication::layoutDirection());
                sheet.show();
                save(sheet, QStringLiteral("sessions-firm-exit-%1").arg(look.name()));
            }
        }

        // The tray panel of the running session, with its ring.
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            auto* ring = new SessionRing(72);
            panel.setSessionRing(ring);
            const Session& session = *scene.state.activeSession;
            panel.setSession(session);
            ring->setValues(1234.0 / 3000, 3000 - 1234, session.endsAt - session.startedAt);
            panel.setBrowsers({true, true, std::nullopt});
            panel.show();
            panel.adjustSize();
            save(panel, QStringLiteral("tray-panel-ring-%1").arg(look.name()));
        }

        // Statistics and Home, with the firm session still running.
        QTemporaryDir folder;
        ObservableHistoryStore store(folder.path().toStdString(), HistoryStore::Services{});
        testing::FakeClock clock;
        {
            MainWindow window;
            window.setContent(new HistoryView(store, clock, Calendar::current()));
            window.resize(1000, 760);
            window.show();
            save(window, QStringLiteral("history-empty-%1").arg(look.name()));
        }
        store.append(history);
        {
            MainWindow window;
            window.setContent(new HistoryView(store, clock, Calendar::current()));
            window.resize(1000, 760);
            window.show();
            save(window, QStringLiteral("history-%1").arg(look.name()));
        }
        BrowserViewSource browsers(mixedBrowsers(), {});
        for (const bool running : {true, false}) {
            if (!running) {
                scene.state.activeSession.reset();
            }
            HomeServices home;
            home.state = [&scene]() -> const DaemonState& { return scene.state; };
            home.blocks = [&scene] { return scene.blocks; };
            home.block = [&scene](const Uuid& id) { return scene.services().session.block(id); };
            home.isEnforced = [running](const Block& block) { return running && block.isEnabled; };
            home.isLocked = [&study](const Block& block) { return block.id == study.id; };
            home.websitesUnprotected = [] { return false; };
            home.browserWarning = [] { return std::optional<QString>(); };
            home.blockIcon = [](const QString& icon, int side) -> QWidget* {
                return new BlockIcon(icon, side);
            };
            home.lockKindName = [](const BlockLock& lock) { return kindName(lock); };
            ObservableHistoryStore emptyStore((folder.path() + QStringLiteral("/none")).toStdString(),
                                              HistoryStore::Services{});
            auto* insights = new InsightsCard(
                running ? store : emptyStore, [] { return testing::monday0900(); }, clock, testing::berlin());
            // Home in the main window as the app opens it: whole, with
            // nothing to scroll and every browser's name in full.
            testing::ScratchDefaults defaults;
            MainWindow window;
            auto* root = new RootView(*defaults);
            auto* homeView = new HomeView(home, new BrowserProtectionCard(browsers), insights);
            root->setSectionScreen(AppSection::home, homeView);
            root->navigation().select(AppSection::home);
            window.setContent(root);
            window.resize(MainWindow::defaultSize());
            window.show();
            const QString name =
                QStringLiteral("home-%1-%2")
                    .arg(running ? QStringLiteral("running") : QStringLiteral("idle"), look.name());
            save(window, name);
            const auto* scroll = homeView->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << name.toStdString();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << name.toStdString();
            int names = 0;
            for (const QLabel* label : homeView->findChildren<QLabel*>()) {
                if (std::ranges::none_of(mixedBrowsers().installed, [&](const Browser& b) {
                        return label->text() == QString::fromStdString(b.name);
                    })) {
                    continue;
                }
                ++names;
                EXPECT_EQ(label->visibleRegion().boundingRect(), label->rect())
                    << label->text().toStdString();
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
            EXPECT_EQ(names, 4) << name.toStdString();
        }
    }
}

// The schedules screen with an overnight, a short and a switched-off
// schedule, and the editor of a new one.
TEST_F(ScreensTest, SchedulesScreenAndEditor) {
    QTemporaryDir folder;
    ObservableSchedulesStore store(folder.path().toStdString());
    const std::vector<Block> blocks{sampleBlock("Deep Work", false), sampleBlock("Social", false)};
    store.upsert(Schedule{Uuid::random(),
                          blocks[0].id,
                          Tier::firm,
                          {Weekday::monday, Weekday::wednesday, Weekday::friday},
                          {9, 0},
                          {12, 30},
                          true});
    store.upsert(
        Schedule{Uuid::random(), blocks[1].id, Tier::gentle, {Weekday::friday}, {22, 0}, {6, 0}, true});
    store.upsert(
        Schedule{Uuid::random(), blocks[1].id, Tier::locked, {Weekday::tuesday}, {14, 0}, {14, 10}, false});
    SchedulesServices services;
    services.store = &store;
    services.blocks = [blocks] { return blocks; };
    services.guardAvailable = [] { return true; };
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        SchedulesView view(services);
        view.resize(980, 700);
        view.setLayoutDirection(QApplication::layoutDirection());
        view.show();
        save(view, QStringLiteral("schedules-%1").arg(look.name()));

        ScheduleEditorServices editorServices;
        editorServices.blocks = services.blocks;
        editorServices.guardAvailable = services.guardAvailable;
        ScheduleEditor editor(
            editorServices,
            Schedule{Uuid::random(), blocks[0].id, Tier::firm, {Weekday::monday}, {9, 0}, {10, 0}, true},
            true, std::vector<Weekday>(mondayFirst.begin(), mondayFirst.end()));
        editor.setLayoutDirection(QApplication::layoutDirection());
        editor.show();
        save(editor, QStringLiteral("schedule-editor-%1").arg(look.name()));
    }
}

// The place picker with a pin dropped beside a saved place, and the place
// lock form with two places, one chosen and one here, while location is off.
TEST_F(ScreensTest, PlacePickerAndPlaceLockForm) {
    QTemporaryDir folder;
    testing::MemorySecrets secrets;
    auto record = std::make_shared<testing::FakeLocation::Record>();
    record->state = LocationSource::denied;
    PlacesStore::Services placeServices;
    placeServices.secrets = &secrets;
    placeServices.location = std::make_unique<testing::FakeLocation>(record);
    PlacesStore places(folder.path().toStdString(), std::move(placeServices));
    std::vector<Uuid> ids;
    for (const auto& [name, latitude] : {std::pair{"Masjid", 52.5200}, std::pair{"Home", 52.5230}}) {
        std::optional<std::optional<Uuid>> added;
        places.add(QString::fromUtf8(name), latitude, 13.405, 250,
                   [&](std::optional<Uuid> id) { added = id; });
        ASSERT_TRUE(testing::waitUntil([&] { return added.has_value(); }));
        ASSERT_TRUE(*added);
        ids.push_back(**added);
    }
    places.takeFix(LocationFix{52.5230, 13.405, 30, Date::now()});
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        PlacePicker picker(places, {});
        picker.setLayoutDirection(QApplication::layoutDirection());
        picker.show();
        picker.map()->showRegion({52.5215, 13.405}, 1600);
        picker.dropPin({52.5212, 13.400});
        picker.setRadius(327);
        QTest::keyClicks(picker.nameField(), QStringLiteral("Library"));
        save(picker, QStringLiteral("place-picker-%1").arg(look.name()));

        PlaceLockForm form(places, PlaceLockServices{}, {ids[0]});
        form.setFixedWidth(520);
        form.setLayoutDirection(QApplication::layoutDirection());
        form.show();
        save(form, QStringLiteral("place-lock-form-%1").arg(look.name()));
    }
}

// The open control's four faces.
TEST_F(ScreensTest, OpenControls) {
    const std::vector<std::pair<QString, OpenState>> faces{
        {QStringLiteral("available"), OpenState{OpenState::Available{2, 3, 5}}},
        {QStringLiteral("open"), OpenState{OpenState::Open{Date::now() + 272, 300}}},
        {QStringLiteral("spent"), OpenState{OpenState::Spent{}}},
        {QStringLiteral("paused"), OpenState{OpenState::Paused{}}},
    };
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QWidget strip;
        strip.setLayoutDirection(QApplication::layoutDirection());
        auto* column = new QVBoxLayout(&strip);
        column->setContentsMargins(16, 16, 16, 16);
        for (const auto& [name, face] : faces) {
            OpenControlServices services;
            services.state = [face](const Block&, Date) { return std::optional<OpenState>(face); };
            services.now = [] { return Date::now(); };
            column->addWidget(new OpenControl(services, sampleBlock("Social", false), &strip));
        }
        strip.resize(360, 160);
        strip.show();
        save(strip, QStringLiteral("open-controls-%1").arg(look.name()));
    }
}

} // namespace
} // namespace halvenmoor
