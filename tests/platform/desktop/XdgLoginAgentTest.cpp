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

class XdgLoginAgentTest : public ::testing::Test {
  protected:
    XdgLoginAgent::Paths paths() const {
        XdgLoginAgent::Paths paths;
        paths.autostartFolder = root() / "config" / "autostart";
        paths.userUnitFolder = root() / "config" / "systemd" / "user";
        paths.systemUnitFolder = root() / "etc" / "systemd" / "user";
        paths.executable = root() / "prefix" / "bin" / "Halvenmoor";
        return paths;
    }
    XdgLoginAgent agent() {
        return XdgLoginAgent(paths(), [this](const QString& program, const QStringList& arguments) {
            launched.push_back(program);
            launched.append(arguments);
            return true;
        });
    }
    // What an earlier version left: the unit and its link into the
    // graphical session's target.
    void leaveOldUnit() const {
        const fs::path units = root() / "config" / "systemd" / "user";
        write(units / XdgLoginAgent::oldUnitName, "[Service]\nExecStart=/old/Halvenmoor --background\n");
        fs::create_directories(units / XdgLoginAgent::oldWantsFolder);
        fs::create_symlink(fs::path("..") / XdgLoginAgent::oldUnitName, oldLink());
    }
    bool oldUnitLeft() const {
        return fs::exists(fs::symlink_status(oldLink())) ||
               fs::exists(root() / "config" / "systemd" / "user" / XdgLoginAgent::oldUnitName);
    }
    fs::path oldLink() const {
        return root() / "config" / "systemd" / "user" / XdgLoginAgent::oldWantsFolder /
               XdgLoginAgent::oldUnitName;
    }
    fs::path root() const { return dir_.path().toStdString(); }
    fs::path entry() const { return root() / "config" / "autostart" / XdgLoginAgent::autostartName; }

    QTemporaryDir dir_;
    QStringList launched;
};

TEST_F(XdgLoginAgentTest, RegistersAnAutostartEntryInPlaceOfAnEarlierUnit) {
    leaveOldUnit();
    auto agent = this->agent();
    // The old unit alone doesn't count: not every desktop starts its target.
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);

    EXPECT_EQ(agent.registerAgent(), std::nullopt);
    EXPECT_EQ(agent.status(), LoginAgent::Status::enabled);
    const std::string text = testing::fileContents(entry());
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(
        text.find("Exec=\"" + (root() / "prefix" / "bin" / "Halvenmoor").string() + "\" --background\n"),
        std::string::npos);
    EXPECT_FALSE(oldUnitLeft());

    EXPECT_EQ(agent.unregisterAgent(), std::nullopt);
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);
    EXPECT_FALSE(fs::exists(entry()));

    // Unregistering clears an old unit too, and a missing entry is no error.
    leaveOldUnit();
    EXPECT_EQ(agent.unregisterAgent(), std::nullopt);
    EXPECT_FALSE(oldUnitLeft());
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
    EXPECT_FALSE(failed->isEmpty());
    EXPECT_EQ(agent.status(), LoginAgent::Status::notRegistered);
}

TEST_F(XdgLoginAgentTest, FindsAndStopsTheAdministratorsKeepAgent) {
    auto agent = this->agent();
    EXPECT_FALSE(agent.keepAgentInstalled());
    write(root() / "etc" / "systemd" / "user" / XdgLoginAgent::keepUnitName, "[Service]\n");
    EXPECT_TRUE(agent.keepAgentInstalled());
    EXPECT_TRUE(agent.stopKeepAgent());
    EXPECT_EQ(launched, (QStringList{QStringLiteral("systemctl"), QStringLiteral("--user"),
                                     QStringLiteral("stop"), QStringLiteral("com.halvenmoor.keep.service")}));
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
