#include "platform/desktop/XdgLoginAgent.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// What the agent asked of the system, in order: "run ...", "start ...",
// "stop <pid>".
class XdgLoginAgentTest : public ::testing::Test {
  protected:
    XdgLoginAgent::Paths paths(bool userSystemd = false) const {
        XdgLoginAgent::Paths paths;
        paths.autostartFolder = root() / "config" / "autostart";
        paths.userUnitFolder = root() / "config" / "systemd" / "user";
        paths.systemUnitFolder = root() / "etc" / "systemd" / "user";
        paths.runtimeFolder = root() / "run";
        paths.executable = root() / "prefix" / "bin" / "Halvenmoor";
        paths.userSystemd = userSystemd;
        return paths;
    }
    XdgLoginAgent agent(bool userSystemd = false) {
        XdgLoginAgent::System system;
        system.run = [this](const QString& program, const QStringList& arguments) {
            asked.push_back(QStringLiteral("run ") + program + u' ' + arguments.join(u' '));
            return arguments.contains(failing) ? 1 : 0;
        };
        system.startDetached = [this](const QString& program, const QStringList& arguments) {
            asked.push_back(QStringLiteral("start ") + program + u' ' + arguments.join(u' '));
            return startWorks;
        };
        system.agents = [this](const fs::path& executable) {
            EXPECT_EQ(executable, paths().executable);
            return running;
        };
        system.stop = [this](const ProcessIdentity& process) {
            asked.push_back(QStringLiteral("stop %1").arg(process.pid));
        };
        system.insideUnit = [this] { return insideUnit; };
        return XdgLoginAgent(paths(userSystemd), system);
    }
    // What an earlier version left: the unit and its link into the
    // graphical session's target.
    void leaveOldUnit() const {
        write(unit(), "[Service]\nExecStart=/old/Halvenmoor --background\n");
        fs::create_directories(oldLink().parent_path());
        fs::create_symlink(fs::path("..") / XdgLoginAgent::unitName, oldLink());
    }
    fs::path oldLink() const {
        return root() / "config" / "systemd" / "user" / XdgLoginAgent::oldWantsFolder /
               XdgLoginAgent::unitName;
    }
    fs::path root() const { return dir_.path().toStdString(); }
    fs::path entry() const { return root() / "config" / "autostart" / XdgLoginAgent::autostartName; }
    fs::path unit() const { return root() / "config" / "systemd" / "user" / XdgLoginAgent::unitName; }
    fs::path environmentFile() const { return root() / "run" / XdgLoginAgent::environmentName; }
    QString program() const { return QString::fromStdString(paths().executable.string()); }

    QTemporaryDir dir_;
    QStringList asked;
    std::vector<ProcessIdentity> running;
    bool startWorks = true;
    bool insideUnit = false;
    QString failing; // the systemctl command that fails
};

TEST_F(XdgLoginAgentTest, WithoutAUserManagerRegisteringWritesTheEntryAndStartsTheAgent) {
    leaveOldUnit();
    auto agent = this->agent();
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);
    EXPECT_FALSE(agent.restartedBySystem()) << "an ended agent stays ended unless the app starts it";

    EXPECT_EQ(agent.registerAgent(), std::nullopt);
    EXPECT_EQ(agent.status(), LoginAgent::Status::enabled);
    const std::string text = testing::fileContents(entry());
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(
        text.find("Exec=\"" + (root() / "prefix" / "bin" / "Halvenmoor").string() + "\" --background\n"),
        std::string::npos);
    // The old link would start a second agent at login.
    EXPECT_FALSE(fs::exists(fs::symlink_status(oldLink())));
    EXPECT_EQ(asked, QStringList{QStringLiteral("start ") + program() + QStringLiteral(" --background")});

    // An agent that runs already is not started twice.
    asked.clear();
    running = {{4242, 7}};
    EXPECT_EQ(agent.registerAgent(), std::nullopt);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString();

    // Unregistering removes what registering wrote and stops the agent.
    EXPECT_EQ(agent.unregisterAgent(), std::nullopt);
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(fs::exists(unit()));
    EXPECT_EQ(asked, QStringList{QStringLiteral("stop 4242")});

    // A missing entry is no error.
    running.clear();
    EXPECT_EQ(agent.unregisterAgent(), std::nullopt);
}

TEST_F(XdgLoginAgentTest, AnAgentThatCantBeStartedIsReported) {
    startWorks = false;
    auto agent = this->agent();
    const auto failed = agent.registerAgent();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, LoginAgentError::Kind::startsAtNextLogin);
    // It still starts at login.
    EXPECT_EQ(agent.status(), LoginAgent::Status::enabled);
}

TEST_F(XdgLoginAgentTest, WithAUserManagerTheUnitRunsTheAgent) {
    leaveOldUnit();
    auto agent = this->agent(/*userSystemd=*/true);
    EXPECT_TRUE(agent.restartedBySystem());
    write(entry(), XdgLoginAgent::autostartText(paths().executable).toStdString());
    // The entry alone starts an agent the manager doesn't keep.
    fs::remove(unit());
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);

    EXPECT_EQ(agent.registerAgent(), std::nullopt);
    EXPECT_EQ(agent.status(), LoginAgent::Status::enabled);
    EXPECT_EQ(testing::fileContents(unit()), XdgLoginAgent::unitText(paths().executable).toStdString());
    EXPECT_FALSE(fs::exists(fs::symlink_status(oldLink())));
    EXPECT_TRUE(fs::exists(entry()));
    EXPECT_TRUE(fs::exists(environmentFile()));
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("run systemctl --user daemon-reload"),
                           QStringLiteral("run systemctl --user start com.halvenmoor.background.service")}));

    asked.clear();
    running = {{4242, 7}}; // one the manager lost track of
    EXPECT_EQ(agent.unregisterAgent(), std::nullopt);
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);
    for (const auto& path : {entry(), unit(), environmentFile()}) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_EQ(asked, (QStringList{
                         QStringLiteral("run systemctl --user stop com.halvenmoor.background.service"),
                         QStringLiteral("run systemctl --user daemon-reload"), QStringLiteral("stop 4242")}));

    // With no unit left there is nothing to stop, and no error.
    asked.clear();
    running.clear();
    EXPECT_EQ(agent.unregisterAgent(), std::nullopt);
    EXPECT_EQ(asked, QStringList{QStringLiteral("run systemctl --user daemon-reload")});
}

TEST_F(XdgLoginAgentTest, TheUnitsOwnAgentNeitherStartsNorStopsItself) {
    auto agent = this->agent(/*userSystemd=*/true);
    ASSERT_EQ(agent.registerAgent(), std::nullopt);
    asked.clear();
    insideUnit = true;
    // The manager starts it again when it ends: nothing to start.
    EXPECT_EQ(agent.startAgent(), std::nullopt);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(agent.unregisterAgent(), std::nullopt);
    EXPECT_FALSE(fs::exists(unit()));
    EXPECT_EQ(asked, QStringList{QStringLiteral("run systemctl --user daemon-reload")});
}

TEST_F(XdgLoginAgentTest, AFailingManagerIsReported) {
    using Kind = LoginAgentError::Kind;
    for (const auto& [command, kind] :
         {std::pair{"daemon-reload", Kind::unitNotRead}, std::pair{"start", Kind::notStarted}}) {
        failing = QLatin1String(command);
        auto agent = this->agent(/*userSystemd=*/true);
        const auto failed = agent.registerAgent();
        ASSERT_TRUE(failed) << command;
        EXPECT_EQ(failed->kind, kind) << command;
    }
    failing = QStringLiteral("stop");
    auto agent = this->agent(/*userSystemd=*/true);
    const auto failed = agent.unregisterAgent();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, Kind::notStopped);
    // What could be removed is gone all the same.
    EXPECT_FALSE(fs::exists(unit()));
    EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(XdgLoginAgentTest, ALoginsAgentHandsItselfToTheUnit) {
    struct Case {
        const char* what;
        bool userSystemd;
        bool unitWritten;
        bool inside;
        const char* failing;
        bool expected;
    };
    const std::vector<Case> cases{
        {"registered with a manager", true, true, false, "", true},
        {"no manager", false, true, false, "", false},
        {"no unit", true, false, false, "", false},
        {"the unit's own agent", true, true, true, "", false},
        {"the start fails", true, true, false, "start", false},
    };
    for (const auto& c : cases) {
        fs::remove(unit());
        if (c.unitWritten) {
            write(unit(), "[Service]\n");
        }
        insideUnit = c.inside;
        failing = QLatin1String(c.failing);
        asked.clear();
        EXPECT_EQ(agent(c.userSystemd).startUnitInstead(), c.expected) << c.what;
        if (c.expected) {
            EXPECT_EQ(asked, QStringList{QStringLiteral(
                                 "run systemctl --user start com.halvenmoor.background.service")});
            EXPECT_TRUE(fs::exists(environmentFile()));
        }
    }
}

TEST_F(XdgLoginAgentTest, TheStatusFollowsTheSessionsOwnSwitch) {
    struct Case {
        const char* what;
        std::string text;
        LoginAgent::Status expected;
    };
    const std::string base = "[Desktop Entry]\nType=Application\nName=Halven Moor\nExec=/x --background\n";
    const std::vector<Case> cases{
        {"as written", base, LoginAgent::Status::enabled},
        {"hidden", base + "Hidden=true\n", LoginAgent::Status::notRegistered},
        {"switched off", base + "X-GNOME-Autostart-enabled=false\n", LoginAgent::Status::notRegistered},
        {"switched on", base + "X-GNOME-Autostart-enabled=true\nHidden=false\n", LoginAgent::Status::enabled},
        {"a key of another group", base + "[Desktop Action x]\nHidden=true\n", LoginAgent::Status::enabled},
        {"no entry group", "Hidden=false\n", LoginAgent::Status::notRegistered},
    };
    auto agent = this->agent();
    for (const auto& c : cases) {
        write(entry(), c.text);
        EXPECT_EQ(agent.status(), c.expected) << c.what;
    }
    // Registering again switches a switched-off entry back on.
    write(entry(), base + "Hidden=true\n");
    EXPECT_EQ(agent.registerAgent(), std::nullopt);
    EXPECT_EQ(agent.status(), LoginAgent::Status::enabled);
}

TEST_F(XdgLoginAgentTest, AFailedWriteIsReportedAndRegistersNothing) {
    // A file where the autostart folder should be.
    write(root() / "config" / "autostart", "in the way");
    auto agent = this->agent();
    const auto failed = agent.registerAgent();
    ASSERT_TRUE(failed);
    // The file that couldn't be written is named, with the system's reason.
    EXPECT_EQ(failed->kind, LoginAgentError::Kind::notWritten);
    EXPECT_EQ(failed->file, entry());
    EXPECT_FALSE(failed->reason.empty());
    EXPECT_TRUE(asked.isEmpty()) << "nothing started";
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);
}

TEST_F(XdgLoginAgentTest, FindsAndStopsTheAdministratorsKeepAgent) {
    auto agent = this->agent();
    EXPECT_FALSE(agent.keepAgentInstalled());
    write(root() / "etc" / "systemd" / "user" / XdgLoginAgent::keepUnitName, "[Service]\n");
    EXPECT_TRUE(agent.keepAgentInstalled());
    EXPECT_TRUE(agent.stopKeepAgent());
    EXPECT_EQ(asked, QStringList{QStringLiteral("start systemctl --user stop com.halvenmoor.keep.service")});
}

TEST_F(XdgLoginAgentTest, WithoutItsOwnProgramNothingIsRegistered) {
    auto paths = this->paths();
    paths.executable.clear();
    XdgLoginAgent agent(paths);
    EXPECT_EQ(agent.status(), LoginAgent::Status::notFound);
    EXPECT_TRUE(agent.registerAgent());
    EXPECT_FALSE(fs::exists(root() / "config"));
}

TEST(XdgLoginAgentFormatTest, TheExecutablesPathIsQuotedForTheExecKey) {
    const fs::path odd = "/opt/Halven Moor/100% \"$HOME\"\\bin/Halvenmoor";
    EXPECT_NE(
        XdgLoginAgent::autostartText(odd).indexOf(QStringLiteral(
            "Exec=\"/opt/Halven Moor/100%% \\\\\"\\\\$HOME\\\\\"\\\\\\\\bin/Halvenmoor\" --background\n")),
        -1);
}

TEST(XdgLoginAgentFormatTest, TheUnitStartsTheAgentAgainWhateverEndedIt) {
    const fs::path odd = "/opt/Halven Moor/100% \"$HOME\"\\bin/Halvenmoor";
    const QString text = XdgLoginAgent::unitText(odd);
    EXPECT_NE(text.indexOf(QStringLiteral(
                  "ExecStart=\"/opt/Halven Moor/100%% \\\"$$HOME\\\"\\\\bin/Halvenmoor\" --background\n")),
              -1)
        << text.toStdString();
    EXPECT_NE(text.indexOf(QStringLiteral("Restart=always\n")), -1);
    EXPECT_NE(text.indexOf(QStringLiteral("EnvironmentFile=-%t/com.halvenmoor.background.env\n")), -1);
    // Wanted by no target: only the app starts it.
    EXPECT_EQ(text.indexOf(QStringLiteral("[Install]")), -1);
}

TEST(XdgLoginAgentFormatTest, TheEnvironmentFileHoldsEachValueLiterally) {
    EXPECT_EQ(XdgLoginAgent::environmentText(
                  {{QStringLiteral("DISPLAY"), QStringLiteral(":0")},
                   {QStringLiteral("XAUTHORITY"), QStringLiteral("/h/a \"b\" $c `d` \\e")},
                   {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("x\ny")}}),
              QStringLiteral("DISPLAY=\":0\"\nXAUTHORITY=\"/h/a \\\"b\\\" \\$c \\`d\\` \\\\e\"\n"));
}

TEST(XdgLoginAgentFormatTest, AnInstalledAppIsKnownByItsDesktopEntry) {
    QTemporaryDir dir;
    const fs::path prefix = fs::path(dir.path().toStdString()) / "usr";
    fs::create_directories(prefix / "bin");
    const fs::path executable = prefix / "bin" / "Halvenmoor";
    EXPECT_EQ(XdgLoginAgent::installPrefixOf(executable), fs::path());
    write(prefix / "share" / "applications" / "com.halvenmoor.app.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(XdgLoginAgent::installPrefixOf(executable), prefix);
    // Not in a bin folder, or no executable at all.
    EXPECT_EQ(XdgLoginAgent::installPrefixOf(prefix / "Halvenmoor"), fs::path());
    EXPECT_EQ(XdgLoginAgent::installPrefixOf(fs::path()), fs::path());
}

} // namespace
} // namespace halvenmoor
