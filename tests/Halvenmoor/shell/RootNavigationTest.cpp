#include "Halvenmoor/shell/RootNavigation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QShortcut>

#include <gtest/gtest.h>

#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/shell/SettingsOpenFoot.h"
#include "Halvenmoor/shell/SidebarRow.h"
#include "Halvenmoor/shell/TourStartTask.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

// Presses a shortcut as the window system does: only an enabled one acts.
void press(QWidget& root, const QKeySequence& key) {
    for (QShortcut* shortcut : root.findChildren<QShortcut*>()) {
        if (shortcut->key() == key && shortcut->isEnabled()) {
            emit shortcut->activated();
        }
    }
}

TEST(RootNavigationTest, TheFirstSectionComesFromInitialSection) {
    const std::vector<std::pair<std::optional<QString>, AppSection>> cases{
        {QStringLiteral("schedules"), AppSection::schedules},
        {QStringLiteral("history"), AppSection::history},
        {QStringLiteral("Schedules"), AppSection::home},
        {QString(), AppSection::home},
        {std::nullopt, AppSection::home}};
    for (const auto& [stored, expected] : cases) {
        testing::ScratchDefaults defaults;
        if (stored) {
            defaults->setValue(QStringLiteral("initialSection"), *stored);
        }
        EXPECT_EQ(RootNavigation::initialSection(*defaults), expected);
    }
}

TEST(RootNavigationTest, TheSelectionFollowsTheTourAndReturnsAfterIt) {
    RootNavigation navigation(AppSection::settings);
    navigation.setTourStep(TourStep::home);
    EXPECT_EQ(navigation.selection(), AppSection::home);
    EXPECT_EQ(navigation.beforeTour(), AppSection::settings);
    const std::vector<std::pair<TourStep, AppSection>> steps{
        {TourStep::blocks, AppSection::blocks}, {TourStep::locks, AppSection::blocks},
        {TourStep::sessions, AppSection::now},  {TourStep::schedules, AppSection::schedules},
        {TourStep::browsers, AppSection::home}, {TourStep::statistics, AppSection::history}};
    for (const auto& [step, section] : steps) {
        navigation.setTourStep(step);
        EXPECT_EQ(navigation.selection(), section);
        EXPECT_EQ(navigation.beforeTour(), AppSection::settings);
    }
    navigation.setTourStep(std::nullopt);
    EXPECT_EQ(navigation.selection(), AppSection::settings);
    EXPECT_FALSE(navigation.beforeTour());
}

TEST(RootViewTest, ShortcutsSelectSectionsExceptDuringTheTour) {
    testing::ScratchDefaults defaults;
    RootView view(*defaults);
    view.resize(1000, 700);
    view.show();
    press(view, QKeySequence(Qt::CTRL | Qt::Key_3));
    EXPECT_EQ(view.selection(), AppSection::blocks);
    EXPECT_TRUE(view.sidebarRow(AppSection::blocks)->isSelected());
    view.sidebarRow(AppSection::settings)->click();
    EXPECT_EQ(view.selection(), AppSection::settings);

    view.setTourStep(TourStep::locks);
    EXPECT_EQ(view.selection(), AppSection::blocks);
    EXPECT_FALSE(view.content()->isEnabled());
    press(view, QKeySequence(Qt::CTRL | Qt::Key_6));
    EXPECT_EQ(view.selection(), AppSection::blocks);
    view.setTourStep(std::nullopt);
    EXPECT_EQ(view.selection(), AppSection::settings);
    EXPECT_TRUE(view.content()->isEnabled());
}

TEST(RootViewTest, AnOfferedUpdateWaitsForTheTourToEnd) {
    testing::ScratchDefaults defaults;
    RootView view(*defaults);
    view.resize(1000, 700);
    view.show();
    view.setTourStep(TourStep::home);
    auto* notice = new QWidget;
    view.setUpdateNotice(notice);
    EXPECT_FALSE(notice->isVisible());
    view.setTourStep(std::nullopt);
    EXPECT_TRUE(notice->isVisible());
}

TEST(SettingsOpenFootTest, ShowsOnlyWhileASetLockIsOpenUntilLater) {
    const Date now = Date::fromUnix(1700000000);
    struct Case {
        bool lockIsSet;
        std::optional<Date> openUntil;
        bool expected;
    };
    const std::vector<Case> cases{{true, now + 60, true},
                                  {false, now + 60, false},
                                  {true, std::nullopt, false},
                                  {true, now, false},
                                  {true, now - 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsOpenFoot::shows(c.lockIsSet, c.openUntil, now), c.expected);
    }
    QWidget sidebar;
    auto* foot = new SettingsOpenFoot(&sidebar);
    sidebar.show();
    foot->setState(true, now + 60, now);
    EXPECT_TRUE(foot->isVisible());
    EXPECT_TRUE(foot->text().startsWith(QStringLiteral("Unlocked until ")));
    int asked = 0;
    QObject::connect(foot, &SettingsOpenFoot::lockNowRequested, [&] { ++asked; });
    foot->lockNowButton()->click();
    EXPECT_EQ(asked, 1);
    foot->setState(true, std::nullopt, now);
    EXPECT_FALSE(foot->isVisible());
}

// The first-run start, with its waits run by hand.
class TourStartTaskTest : public ::testing::Test {
  protected:
    TourStartTaskTest()
        : task_(TourHooks{[this] { return shouldStart_; }, [this] { calls_.push_back("forced"); },
                          [this](TourStep step) {
                              calls_.push_back("step");
                              step_ = step;
                          }},
                *defaults_) {
        task_.setWait([this](int milliseconds, std::function<void()> then) {
            waits_.push_back(milliseconds);
            pending_ = std::move(then);
        });
        task_.setBusyCheck([this] { return busy_; });
    }

    void elapse() {
        ASSERT_TRUE(pending_);
        auto then = std::move(pending_);
        pending_ = nullptr;
        then();
    }

    testing::ScratchDefaults defaults_;
    TourStartTask task_;
    bool shouldStart_ = true;
    bool busy_ = false;
    std::vector<int> waits_;
    std::function<void()> pending_;
    std::vector<std::string> calls_;
    std::optional<TourStep> step_;
};

TEST_F(TourStartTaskTest, StartsAfterTheSheetsClose) {
    busy_ = true;
    task_.start();
    elapse();
    elapse();
    busy_ = false;
    elapse();
    EXPECT_EQ(waits_, (std::vector<int>{700, 500, 500}));
    EXPECT_EQ(calls_, (std::vector<std::string>{"forced", "step"}));
    EXPECT_EQ(step_, TourStep::home);
    EXPECT_TRUE(defaults_->value(QStringLiteral("tourSeen")).toBool());
    EXPECT_FALSE(task_.isRunning());
}

TEST_F(TourStartTaskTest, DoesNothingWhenTheTourNeedNotStart) {
    shouldStart_ = false;
    task_.start();
    EXPECT_TRUE(waits_.empty());

    shouldStart_ = true;
    task_.start();
    shouldStart_ = false; // started from elsewhere meanwhile
    elapse();
    EXPECT_TRUE(calls_.empty());
    EXPECT_FALSE(defaults_->contains(QStringLiteral("tourSeen")));
}

TEST_F(TourStartTaskTest, ACancelledTaskNeverStartsTheTour) {
    task_.start();
    task_.cancel();
    if (pending_) {
        elapse();
    }
    busy_ = true;
    task_.start();
    elapse();
    task_.cancel();
    busy_ = false;
    if (pending_) {
        elapse();
    }
    EXPECT_TRUE(calls_.empty());
}

TEST(TourStartTaskBusyTest, AVisibleSheetCountsAsBusy) {
    QWidget window;
    window.show();
    EXPECT_FALSE(applicationShowsSheetOrModal());
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_TRUE(applicationShowsSheetOrModal());
    sheet.hide();
    EXPECT_FALSE(applicationShowsSheetOrModal());
}

} // namespace
} // namespace halvenmoor
