/*
 * Checks how the switch for the login agent changes files on disk, saved settings and what the
 * settings page shows. The keeper tests build a keeper from an agent, the scratch settings and an
 * install folder, switch it, then read its status and the files below a temporary folder. The
 * settings outlive a single keeper, so a second keeper over the same folder and settings plays the
 * next start of the app. The later tests need no keeper: they call the section's content function
 * and the agent's own text, prefix and registration functions directly.
 */
#include "Halvenmoor/settings/BackgroundKeeper.h"

#include "Halvenmoor/settings/BackgroundSection.h"
#include "platform/desktop/LoginAgent.h"
#include "tests/Halvenmoor/shell/ShellTestSupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so a search in it finds nothing and the
// expectation fails instead of throwing.
std::string readAll(const fs::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class BackgroundKeeperTest : public ::testing::Test {
  protected:
    // Only names the places and creates none of them. The executable isn't written either, and the
    // keeper still reports enabled, so its status doesn't depend on the program being on disk.
    LoginAgent::Paths paths(bool systemd) const {
        LoginAgent::Paths paths;
        paths.userUnitFolder = root() / "config" / "systemd" / "user";
        paths.autostartFolder = root() / "config" / "autostart";
        paths.systemUnitFolder = root() / "etc" / "systemd" / "user";
        paths.userSystemd = systemd;
        paths.executable = root() / "prefix" / "bin" / "Halvenmoor";
        return paths;
    }
    // The launcher records the program and its arguments in one flat list and reports success, so
    // no real command runs. It captures the fixture, and the list keeps growing across all agents
    // made in one test.
    LoginAgent agent(bool systemd = true) {
        return LoginAgent(paths(systemd), [this](const QString& program, const QStringList& arguments) {
            launched.push_back(program);
            launched.append(arguments);
            return true;
        });
    }
    // A unit file in the system folder is enough to count as the administrator's agent. The stream
    // is a temporary, so the text is on disk when the statement ends.
    void installKeepAgent() const {
        fs::create_directories(root() / "etc" / "systemd" / "user");
        std::ofstream(root() / "etc" / "systemd" / "user" / "com.halvenmoor.keep.service") << "[Service]\n";
    }
    fs::path root() const { return dir_.path().toStdString(); }
    fs::path prefix() const { return root() / "prefix"; }
    fs::path unit() const { return root() / "config" / "systemd" / "user" / LoginAgent::unitName; }
    // systemd starts what is linked in a target's wants folder along with that target, so this
    // link is what brings the unit up with the graphical session.
    fs::path wantsLink() const {
        return root() / "config" / "systemd" / "user" / "graphical-session.target.wants" /
               LoginAgent::unitName;
    }
    fs::path autostart() const { return root() / "config" / "autostart" / LoginAgent::autostartName; }

    QTemporaryDir dir_;
    test::ScratchDefaults defaults_;
    QStringList launched;
};

TEST_F(BackgroundKeeperTest, SwitchingTheSystemdUnitOnAndOff) {
    BackgroundKeeper keeper(agent(true), *defaults_, prefix());
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::notRegistered);

    keeper.setEnabled(true);
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::enabled);
    EXPECT_FALSE(keeper.error());
    EXPECT_NE(
        readAll(unit()).find("ExecStart=\"" + (prefix() / "bin" / "Halvenmoor").string() + "\" --background"),
        std::string::npos);
    // The link is relative: from the wants folder, one step up leads to the unit beside it. The
    // next check follows the link, so it also proves that the target is there.
    EXPECT_EQ(fs::read_symlink(wantsLink()), fs::path("..") / LoginAgent::unitName);
    EXPECT_TRUE(fs::exists(wantsLink()));

    keeper.setEnabled(false);
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::notRegistered);
    EXPECT_FALSE(fs::exists(unit()));
    // Looks at the link itself. Following it would report a dangling link as absent, and with the
    // unit already deleted a forgotten link would pass unnoticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(wantsLink())));
}

TEST_F(BackgroundKeeperTest, WithoutUserSystemdAnAutostartEntry) {
    BackgroundKeeper keeper(agent(false), *defaults_, prefix());
    keeper.setEnabled(true);
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::enabled);
    const std::string text = readAll(autostart());
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"" + (prefix() / "bin" / "Halvenmoor").string() + "\" --background\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(unit()));
}

TEST_F(BackgroundKeeperTest, AFailedRegistrationLeavesItsReasonUntilTheNextSuccess) {
    // A file where the unit folder should be.
    fs::create_directories(root() / "config" / "systemd");
    // No folder can be made where a regular file has the name, so registering fails whatever
    // rights the test runs with.
    std::ofstream(root() / "config" / "systemd" / "user") << "in the way";
    std::vector<LoginAgent::Status> statuses;
    BackgroundKeeper keeper(agent(true), *defaults_, prefix());
    QObject::connect(&keeper, &BackgroundKeeper::statusChanged,
                     [&statuses](LoginAgent::Status status) { statuses.push_back(status); });
    keeper.setEnabled(true);
    ASSERT_TRUE(keeper.error());
    EXPECT_FALSE(keeper.error()->isEmpty());
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::notRegistered);

    fs::remove(root() / "config" / "systemd" / "user");
    keeper.setEnabled(true);
    EXPECT_FALSE(keeper.error());
    // Exactly one signal for two attempts: the failed one left the status as it was and announced
    // nothing.
    EXPECT_EQ(statuses, (std::vector<LoginAgent::Status>{LoginAgent::Status::enabled}));
}

TEST_F(BackgroundKeeperTest, TheAdministratorsKeepAgentTakesOver) {
    {
        BackgroundKeeper keeper(agent(true), *defaults_, prefix());
        keeper.setEnabled(true);
        ASSERT_EQ(keeper.status(), BackgroundKeeper::Status::enabled);
    }
    installKeepAgent();
    // The own agent goes when the keeper is made; the switch does nothing.
    BackgroundKeeper keeper(agent(true), *defaults_, prefix());
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::notRegistered);
    EXPECT_FALSE(fs::exists(unit()));
    keeper.setEnabled(true);
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::notRegistered);
    keeper.registerOnceIfInstalled();
    // The one-time registration isn't used up while the administrator's agent is in charge.
    EXPECT_FALSE(defaults_->contains(QLatin1String(BackgroundKeeper::registeredOnceKey)));

    keeper.bootOutKeepAgent();
    // The list is compared whole, so it also shows that the registering and removing before it
    // launched nothing.
    EXPECT_EQ(launched, (QStringList{QStringLiteral("systemctl"), QStringLiteral("--user"),
                                     QStringLiteral("stop"), QStringLiteral("com.halvenmoor.keep.service")}));
}

TEST_F(BackgroundKeeperTest, AnInstalledAppRegistersOnceByItself) {
    BackgroundKeeper keeper(agent(true), *defaults_, prefix());
    keeper.registerOnceIfInstalled();
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::enabled);
    EXPECT_TRUE(defaults_->value(QLatin1String(BackgroundKeeper::registeredOnceKey)).toBool());

    // The user turns it off; the next start leaves it off.
    keeper.setEnabled(false);
    // Same files and settings as before, as after a restart. The agent is unregistered here just
    // as on a first start, so the stored flag alone tells the two apart, and switching off must
    // not clear it.
    BackgroundKeeper next(agent(true), *defaults_, prefix());
    next.registerOnceIfInstalled();
    EXPECT_EQ(next.status(), BackgroundKeeper::Status::notRegistered);
}

// The folders must be compared by whole path parts. As plain text, the executable's path under
// "prefix" also begins with "pre", which would wrongly count as inside. The last folder lies below
// the executable itself.
TEST_F(BackgroundKeeperTest, AnAppOutsideTheInstallFolderNeverRegistersByItself) {
    for (const fs::path& elsewhere :
         {root() / "pre", root() / "prefix-other", root() / "prefix" / "bin" / "Halvenmoor" / "x"}) {
        BackgroundKeeper keeper(agent(true), *defaults_, elsewhere);
        keeper.registerOnceIfInstalled();
        EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::notRegistered) << elsewhere;
        EXPECT_FALSE(defaults_->contains(QLatin1String(BackgroundKeeper::registeredOnceKey))) << elsewhere;
    }
}

TEST(BackgroundSectionTest, WhatTheSwitchShows) {
    using Status = BackgroundKeeper::Status;
    using Content = BackgroundSection::Content;
    const QString alsoAtLogin = QStringLiteral("Also starts at login.");
    const QString approve =
        QStringLiteral("Allow Halven Moor in System Settings › General › Login Items & Extensions.");
    const QString lockedOn = QStringLiteral("Can't be turned off while something is locked.");
    struct Case {
        const char* what;
        bool keepAgent;
        Status status;
        std::optional<QString> error;
        bool locked;
        Content expected;
    };
    // The text has an order of precedence: with the agent enabled and something locked, the lock's
    // text wins over "Disk full", which otherwise replaces the usual one. The third expected value
    // is true only for that locked and enabled case. With the administrator's agent the second is
    // true although the own status is not registered.
    const std::vector<Case> cases{
        {"not registered",
         false,
         Status::notRegistered,
         {},
         false,
         {false, false, false, alsoAtLogin, false}},
        {"enabled", false, Status::enabled, {}, false, {false, true, false, alsoAtLogin, false}},
        {"needs approval", false, Status::requiresApproval, {}, false, {false, false, false, approve, false}},
        {"not found", false, Status::notFound, {}, false, {false, false, false, alsoAtLogin, false}},
        {"error",
         false,
         Status::notRegistered,
         QStringLiteral("Disk full"),
         false,
         {false, false, false, QStringLiteral("Disk full"), false}},
        {"locked while on",
         false,
         Status::enabled,
         QStringLiteral("Disk full"),
         true,
         {false, true, true, lockedOn, true}},
        {"locked while off",
         false,
         Status::notRegistered,
         {},
         true,
         {false, false, false, alsoAtLogin, true}},
        {"keep agent", true, Status::notRegistered, {}, false, {true, true, false, alsoAtLogin, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackgroundSection::content(c.keepAgent, c.status, c.error, c.locked), c.expected) << c.what;
    }
}

// In the unit, percent and dollar signs are doubled, and quotes and backslashes get a backslash.
// The desktop entry escapes twice, once for the quoted argument and once for the string value: one
// backslash becomes two, then four, and a dollar sign ends up behind two backslashes.
TEST(LoginAgentTest, TheExecutablesPathIsQuotedForEachFormat) {
    const fs::path odd = "/opt/Halven Moor/100% \"$HOME\"\\bin/Halvenmoor";
    EXPECT_NE(LoginAgent::unitText(odd).indexOf(QStringLiteral(
                  "ExecStart=\"/opt/Halven Moor/100%% \\\"$$HOME\\\"\\\\bin/Halvenmoor\" --background\n")),
              -1);
    EXPECT_NE(
        LoginAgent::autostartText(odd).indexOf(QStringLiteral(
            "Exec=\"/opt/Halven Moor/100%% \\\\\"\\\\$HOME\\\\\"\\\\\\\\bin/Halvenmoor\" --background\n")),
        -1);
}

TEST(LoginAgentTest, AnInstalledAppIsKnownByItsDesktopEntry) {
    QTemporaryDir dir;
    const fs::path prefix = fs::path(dir.path().toStdString()) / "usr";
    fs::create_directories(prefix / "bin");
    const fs::path executable = prefix / "bin" / "Halvenmoor";
    // The bin folder alone doesn't make an installation; an empty path means none was found. Once
    // the desktop entry exists, usr/bin/Halvenmoor gives usr, though the executable was never
    // created.
    EXPECT_EQ(LoginAgent::installPrefixOf(executable), fs::path());
    fs::create_directories(prefix / "share" / "applications");
    std::ofstream(prefix / "share" / "applications" / "com.halvenmoor.app.desktop") << "[Desktop Entry]\n";
    EXPECT_EQ(LoginAgent::installPrefixOf(executable), prefix);
    // Not in a bin folder, or no executable at all.
    EXPECT_EQ(LoginAgent::installPrefixOf(prefix / "Halvenmoor"), fs::path());
    EXPECT_EQ(LoginAgent::installPrefixOf(fs::path()), fs::path());
}

TEST(LoginAgentTest, WithoutItsOwnProgramNothingIsRegistered) {
    QTemporaryDir dir;
    LoginAgent::Paths paths;
    paths.userUnitFolder = fs::path(dir.path().toStdString()) / "user";
    paths.userSystemd = true;
    LoginAgent agent(paths);
    EXPECT_EQ(agent.status(), LoginAgent::Status::notFound);
    // A true result is no sign of a registration: the executable's path is empty here, and not
    // even the unit folder gets made.
    EXPECT_TRUE(agent.registerAgent());
    EXPECT_FALSE(fs::exists(paths.userUnitFolder));
}

} // namespace
} // namespace halvenmoor
