#include "platform/AppOpener.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileRead.h"
#include "platform/Administrator.h"
#include "platform/XdgInstalledApps.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

// An installed app whose program writes the arguments it was given, one a
// line, into a file beside it.
class AppOpenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_ / "applications");
        program_ = folder_ / "browser";
        {
            std::ofstream script(program_);
            script
                << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
        }
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }

    void installEntry(const std::string& desktopID, const std::string& exec) {
        std::ofstream entry(folder_ / "applications" / desktopID);
        entry << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << exec << "\n";
    }

    AppOpener opener() const {
        return AppOpener(std::make_shared<XdgInstalledApps>(
            std::vector<std::filesystem::path>{folder_ / "applications"}, "/usr/bin:/bin"));
    }

    std::optional<std::string> arguments() const {
        const auto text = readFile(program_.string() + ".args");
        return text ? std::optional(*text) : std::nullopt;
    }

    testing::TempFolder folder_;
    std::filesystem::path program_;
};

TEST_F(AppOpenerTest, StartsTheEntrysProgramWithTheAddressAsOneArgument) {
    installEntry("chromium.desktop", "\"" + program_.string() + "\" --new-window %U");
    const AppOpener apps = opener();
    EXPECT_EQ(apps.application("org.mozilla.firefox"), std::nullopt);
    const auto app = apps.application("org.chromium.Chromium");
    ASSERT_TRUE(app);
    // Nothing in the address is read by a shell.
    const std::string address = "https://www.example.com/a b;$(touch pwned)`touch pwned`";
    ASSERT_TRUE(apps.open(*app, address));
    ASSERT_TRUE(testing::eventually([&] { return arguments().has_value(); }, 10s));
    EXPECT_EQ(*arguments(), "--new-window\n" + address + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(AppOpenerTest, AnEntryWithoutAProgramOpensNothing) {
    installEntry("broken.desktop", "\"" + program_.string() + " %U");
    const AppOpener apps = opener();
    const auto app = apps.application("broken");
    ASSERT_TRUE(app);
    EXPECT_FALSE(apps.open(*app, "https://www.example.com"));
    DesktopEntry gone = *app;
    gone.file = folder_ / "applications" / "gone.desktop";
    EXPECT_FALSE(apps.open(gone, "https://www.example.com"));
    EXPECT_FALSE(AppOpener::startDetached({(folder_ / "no-such-program").string()}));
}

TEST(AdministratorTest, CountsMembersOfTheAdministratorGroupsByName) {
    // An unknown login name still belongs to the group it is given.
    const gid_t group = 4242;
    struct Case {
        std::string user;
        std::optional<std::string> name;
        bool administrator;
    };
    const std::vector<Case> cases{
        {"no-such-user-hm", "sudo", true},
        {"no-such-user-hm", "wheel", true},
        {"no-such-user-hm", "admin", true},
        {"no-such-user-hm", "adm", false},
        {"no-such-user-hm", "Sudo", false},
        {"no-such-user-hm", std::nullopt, false},
        {"", "sudo", false},
    };
    for (const Case& c : cases) {
        const GroupName names = [&](gid_t id) { return id == group ? c.name : std::nullopt; };
        EXPECT_EQ(isAdministrator(c.user, group, names), c.administrator)
            << c.user << " " << c.name.value_or("-");
    }
}

} // namespace
} // namespace halvenmoor
