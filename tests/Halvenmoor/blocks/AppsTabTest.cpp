#include "Halvenmoor/blocks/AppsTab.h"

#include <algorithm>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/ui/AccentSwitch.h"
#include "tests/Halvenmoor/blocks/BlockEditorTestSupport.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"

namespace halvenmoor {
namespace {

using Names = std::vector<std::string>;

const std::vector<AppChoice> installed{
    {"org.example.Atlas", "Atlas", std::string("/apps/atlas.desktop")},
    {"org.example.Chat", "Chat", std::string("/apps/chat.desktop")},
    {"org.example.Mail", "Mail", std::string("/apps/mail.desktop")},
    {"org.example.Zebra", "Zebra Notes", std::string("/apps/zebra.desktop")},
};

Names names(const std::vector<AppChoice>& apps) {
    Names result;
    for (const auto& app : apps) {
        result.push_back(app.displayName);
    }
    return result;
}

TEST(AppsTab, VisibleAppsPutTheBlocksOwnFirstAndSearchNamesOnly) {
    Block block;
    block.apps = {{"org.example.Mail", "Mail", std::nullopt},
                  {"org.example.Gone", "Not installed", std::nullopt}};
    struct Case {
        const char* query;
        bool readOnly;
        Names expected;
    };
    const Case cases[] = {
        {"", false, {"Mail", "Atlas", "Chat", "Zebra Notes"}},
        {"", true, {"Mail"}},
        {"AT", false, {"Atlas", "Chat"}},
        {"ai", false, {"Mail"}},
        {"zebra n", false, {"Zebra Notes"}},
        {"zebra ", false, {"Zebra Notes"}},
        {" zebra", false, {}},  // as typed, not trimmed
        {"example", false, {}}, // bundle identifiers aren't searched
        {"desktop", false, {}}, // nor paths
        {"q", false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(AppsTab::visibleApps(installed, block, QString::fromUtf8(c.query), c.readOnly)),
                  c.expected)
            << c.query << " " << c.readOnly;
    }
}

TEST(AppsTab, PickingAppendsOnceAndUnpickingRemovesEveryEntry) {
    Block block;
    block.apps = {{"org.example.Chat", "Chat", std::nullopt},
                  {"org.example.Mail", "Mail", std::nullopt},
                  {"org.example.Chat", "Chat twin", std::nullopt}};
    EXPECT_TRUE(AppsTab::isPicked(block, "org.example.Chat"));
    // Exact text: another case is another app.
    EXPECT_FALSE(AppsTab::isInBlock(block, "org.example.chat"));
    EXPECT_FALSE(AppsTab::isInBlock(Block(), "org.example.Chat"));

    AppsTab::setPicked(block, installed[1], true);
    EXPECT_EQ(block.apps.size(), 3u);
    AppsTab::setPicked(block, installed[0], true);
    EXPECT_EQ(block.apps.back(), installed[0]);
    AppsTab::setPicked(block, installed[1], false);
    EXPECT_EQ(block.apps, (std::vector<AppRule>{{"org.example.Mail", "Mail", std::nullopt}, installed[0]}));
}

TEST(AppsTab, TheLockedBlocksAppsStayOnAndNewOnesCanGo) {
    Block block;
    block.apps = {installed[2]};
    AppsTab tab(block, false, {"org.example.Mail"}, [] { return installed; });
    tab.reload();
    ASSERT_EQ(names(AppsTab::visibleApps(tab.apps(), block, {}, false)).front(), "Mail");
    AccentSwitch* mail = tab.switchFor("org.example.Mail");
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->isChecked());
    EXPECT_FALSE(mail->isEnabled());

    AccentSwitch* chat = tab.switchFor("org.example.Chat");
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->isEnabled());
    chat->click();
    EXPECT_TRUE(AppsTab::isPicked(block, "org.example.Chat"));
    tab.refresh();
    chat = tab.switchFor("org.example.Chat");
    EXPECT_TRUE(chat->isChecked());
    chat->click();
    EXPECT_FALSE(AppsTab::isPicked(block, "org.example.Chat"));
    EXPECT_EQ(block.apps, (std::vector<AppRule>{installed[2]}));
}

// An app whose processes can't be told when it runs would be held and never
// closed: the tab says so, and only lets a block that holds it from before
// let it go.
TEST(AppsTab, AnAppThatCantBeToldWhenItRunsCantBeSwitchedOn) {
    std::vector<AppChoice> apps = installed;
    apps.push_back({"org.example.Launcher", "Launcher", std::nullopt, false});
    apps.push_back({"org.example.Wrapped", "Wrapped", std::nullopt, false});
    Block block;
    block.apps = {{"org.example.Wrapped", "Wrapped", std::nullopt}};
    AppsTab tab(block, false, {}, [&] { return apps; });
    tab.reload();
    EXPECT_FALSE(tab.switchFor("org.example.Launcher")->isEnabled());
    EXPECT_TRUE(tab.switchFor("org.example.Chat")->isEnabled());
    const auto notes = tab.findChildren<QLabel*>();
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const QLabel* label) {
                                return label->text() ==
                                       "Can't be blocked: Halven Moor can't tell when it's running.";
                            }),
              2);

    AccentSwitch* wrapped = tab.switchFor("org.example.Wrapped");
    ASSERT_TRUE(wrapped->isEnabled());
    wrapped->click();
    EXPECT_TRUE(block.apps.empty());
    tab.refresh();
    EXPECT_FALSE(tab.switchFor("org.example.Wrapped")->isEnabled());
    EXPECT_FALSE(AppsTab::canSwitch(apps.back(), block, false, {}));
    EXPECT_FALSE(AppsTab::canSwitch(apps.front(), block, true, {}));
}

// Where the switch of an app stands in the tab.
int rowOf(const AppsTab& tab, const char* bundleID) {
    const AccentSwitch* toggle = tab.switchFor(bundleID);
    return toggle != nullptr ? toggle->mapTo(&tab, QPoint()).y() : -1;
}

TEST(AppsTab, AnAppSwitchedUnderThePointerKeepsItsPlaceUntilThePointerLeaves) {
    Block block;
    QWidget window;
    window.resize(400, 400);
    auto* column = new QVBoxLayout(&window);
    auto* tab = new AppsTab(block, false, {}, [] { return installed; });
    column->addWidget(tab);
    column->addStretch(1);
    column->addWidget(new QWidget);
    window.show();
    tab->reload();
    ASSERT_TRUE(testing::waitForLayout(window));
    const int atlas = rowOf(*tab, "org.example.Atlas");
    const int mail = rowOf(*tab, "org.example.Mail");
    ASSERT_LT(atlas, mail);

    AccentSwitch* toggle = tab->switchFor("org.example.Mail");
    const QPoint middle = toggle->rect().center();
    QTest::mouseMove(toggle, middle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->underMouse(); }, 10000));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(AppsTab::isPicked(block, "org.example.Mail"));
    ASSERT_TRUE(testing::waitForLayout(window));
    // Under the pointer stands the switch just clicked, now on.
    EXPECT_EQ(tab->switchFor("org.example.Mail"), toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(rowOf(*tab, "org.example.Mail"), mail);

    // Out of the tab, the block's own apps go to the top.
    QTest::mouseMove(&window, QPoint(200, 395));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*tab, "org.example.Mail") == atlas; }, 10000));
    EXPECT_TRUE(tab->switchFor("org.example.Mail")->isChecked());
    EXPECT_GT(rowOf(*tab, "org.example.Atlas"), atlas);
}

} // namespace
} // namespace halvenmoor
