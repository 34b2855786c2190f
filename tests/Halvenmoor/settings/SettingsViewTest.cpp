#include "Halvenmoor/settings/SettingsView.h"

#include <QApplication>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/enforcement/LockGuardSection.h"
#include "Halvenmoor/look/AppLook.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "platform/desktop/UserDefaults.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

// A section that only says its name.
SettingsServices::Maker named(const char* name) {
    return [name](QWidget* parent) {
        auto* widget = new QWidget(parent);
        widget->setObjectName(QLatin1String(name));
        widget->setMinimumHeight(10);
        return widget;
    };
}

QStringList elementNames(const SettingsView& view) {
    QStringList names;
    QLayout* layout = view.column()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget()) {
            const char* type = widget->metaObject()->className();
            names << (widget->objectName().isEmpty() ? QString::fromLatin1(type).remove("halvenmoor::")
                                                     : widget->objectName());
        }
    }
    return names;
}

class SettingsViewTest : public ::testing::Test {
  protected:
    SettingsServices services() {
        SettingsServices s;
        s.defaults = &*defaults;
        locks.settingsLockEngaged = [this] { return engaged; };
        s.locks = &locks;
        s.lockedView = named("locked");
        s.browserRows = named("browserRows");
        s.location.authorization = [this] { return authorization; };
        s.location.requestAccess = [this] { ++requests; };
        s.settingsLock = named("settingsLock");
        s.lockGuard = named("lockGuard");
        s.background = named("background");
        s.claude = named("claude");
        s.updates = named("updates");
        s.uninstall = named("uninstall");
        return s;
    }

    testing::ScratchDefaults defaults;
    bool engaged = false;
    testing::FakeLockQuestions locks;
    int authorization = 0;
    int requests = 0;
};

TEST_F(SettingsViewTest, PlacesItsElementsInTheirFixedOrderLeavingOutThoseNotBuilt) {
    SettingsView view(services());
    ASSERT_NE(view.column(), nullptr);
    EXPECT_EQ(elementNames(view),
              QStringList({"DisplayText", "LanguageRow", "AppearanceRow", "SettingsGroup", "LocationSection",
                           "settingsLock", "lockGuard", "background", "claude", "updates", "uninstall"}));

    SettingsServices later = services();
    later.notch = named("notch");
    later.onboardingRedo = named("onboardingRedo");
    later.tour = named("tour");
    SettingsView full(later);
    const QStringList names = elementNames(full);
    EXPECT_EQ(names.mid(8),
              QStringList({"claude", "notch", "onboardingRedo", "tour", "updates", "uninstall"}));
}

TEST_F(SettingsViewTest, TheLockedViewIsTheWholePageAndGivesWayWhenTheOpenWindowBeginsWithoutAClick) {
    engaged = true;
    SettingsView view(services());
    view.show();
    EXPECT_TRUE(view.showsLocked());
    EXPECT_EQ(view.column(), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>("settingsLock"), nullptr);

    engaged = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.showsLocked(); }, 10000));
    ASSERT_NE(view.column(), nullptr);
    EXPECT_NE(view.findChild<QWidget*>("settingsLock"), nullptr);

    // The open window ends: the page goes away by itself.
    engaged = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.showsLocked(); }, 10000));
    EXPECT_EQ(view.findChild<QWidget*>("uninstall"), nullptr);
}

TEST_F(SettingsViewTest, TheLanguagePillsReadTheSameInBothLanguagesAndTheChosenOneWritesNothing) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    SettingsView view(services());
    auto* row = view.findChild<LanguageRow*>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->choice()->pill(0)->text(), "English");
    EXPECT_EQ(row->choice()->pill(1)->text(), QStringLiteral("العربية"));

    // AppLanguage writes its keys on every assignment: choosing Arabic again
    // must not reach it.
    userDefaults().remove(QStringLiteral("appLanguage"));
    row->choice()->pill(1)->click();
    EXPECT_EQ(AppLanguage::shared().current(), AppLanguage::Choice::arabic);
    EXPECT_FALSE(userDefaults().contains(QStringLiteral("appLanguage")));

    row->choice()->pill(0)->click();
    EXPECT_EQ(AppLanguage::shared().current(), AppLanguage::Choice::english);
}

TEST_F(SettingsViewTest, TheLocationRowFollowsThePermission) {
    const struct {
        int authorization;
        bool on;
        QString button;
        QString help;
    } cases[] = {
        {0, false, "Allow", "Needed only for blocks with a location lock."},
        {2, false, "Open settings",
         "Turn on location services in your desktop's privacy settings, and allow Halven Moor there if it is "
         "listed."},
        {1, false, "Open settings",
         "Turn on location services in your desktop's privacy settings, and allow Halven Moor there if it is "
         "listed."},
        {3, true, QString(),
         "Used only for blocks with a location lock. Where your computer is never leaves it."},
    };
    for (const auto& c : cases) {
        authorization = c.authorization;
        LocationSection section(services().location);
        EXPECT_EQ(section.onLabel()->isVisibleTo(&section), c.on) << c.authorization;
        EXPECT_EQ(section.button()->isVisibleTo(&section), !c.on) << c.authorization;
        if (!c.on) {
            EXPECT_EQ(section.button()->text(), c.button) << c.authorization;
            section.button()->click();
        }
        EXPECT_EQ(section.help()->text(), c.help) << c.authorization;
    }
    EXPECT_EQ(requests, 3);

    // Where the desktop's settings can't be opened, a refused permission
    // gets only the line that says where to go; the first question stays.
    LocationServices unopenable = services().location;
    unopenable.canOpenSettings = [] { return false; };
    for (const auto& c : cases) {
        authorization = c.authorization;
        LocationSection section(unopenable);
        EXPECT_EQ(section.button()->isVisibleTo(&section), c.authorization == 0) << c.authorization;
        EXPECT_EQ(section.help()->text(), c.help) << c.authorization;
    }

    // Without a location service on the computer nothing can be allowed:
    // no "Allow", only why location locks can't work here and what to install.
    LocationServices serviceless = services().location;
    serviceless.available = [] { return false; };
    serviceless.servicePackage = [] { return QStringLiteral("geoclue-2.0"); };
    for (const int state : {0, 2}) {
        authorization = state;
        LocationSection section(serviceless);
        EXPECT_FALSE(section.button()->isVisibleTo(&section)) << state;
        EXPECT_FALSE(section.onLabel()->isVisibleTo(&section)) << state;
        EXPECT_EQ(section.help()->text(),
                  "This computer has no location service, so location locks can't work "
                  "here. On Debian, install the geoclue-2.0 package.")
            << state;
    }
}

TEST_F(SettingsViewTest, TheColumnStaysAtTheLeadingSideOfAWideWindow) {
    for (const auto language : AppLanguage::allChoices) {
        testing::LanguageScope scope(language);
        SettingsView view(services());
        view.setLayoutDirection(QApplication::layoutDirection());
        view.resize(1200, 700);
        view.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.column()->width() > 0; }, 10000));
        EXPECT_EQ(view.column()->width(), SettingsView::columnWidth);
        const QRect placed = view.column()->geometry();
        if (language == AppLanguage::Choice::arabic) {
            EXPECT_GT(placed.left(), 300);
        } else {
            EXPECT_EQ(placed.left(), 0);
        }
    }
}

TEST_F(SettingsViewTest, ThePrivateWindowsSwitchIsBoundToItsKey) {
    SettingsView view(services());
    auto* row = view.findChild<PrivateWindowsRow*>();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isOn());
    row->request(true);
    EXPECT_TRUE(defaults->value("closesPrivateWindows").toBool());
}

} // namespace
} // namespace halvenmoor
