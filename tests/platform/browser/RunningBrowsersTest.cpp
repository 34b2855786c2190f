// Browsers told by what they run, over a process tree laid out in a folder
// the way procfs lays it out.

#include "platform/browser/RunningBrowsers.h"

#include <ctime>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ProcProcessTable.h"
#include "platform/ScopedProcessTable.h"
#include "tests/platform/browser/FakeProc.h"
#include "tests/support/Chromium.h"

namespace halvenmoor {
namespace {

using testing::FakeProc;
using testing::FixedApps;
using testing::TempFolder;

using testing::chromium;
using testing::firefox;

// Chrome by the name the running-browser table gives it.
const Browser runningChrome{"com.google.Chrome", "Chrome"};

std::string mapLine(const std::string& file) {
    return "7f0000000000-7f0000001000 r--p 00000000 08:01 12345    " + file + "\n";
}

TEST(BrowserRecognition, KnowsABrowserByItsProgramWhereverItLies) {
    struct Case {
        const char* executable;
        std::optional<Browser> browser;
    };
    const std::vector<Case> cases{
        {"/usr/lib/chromium/chromium", chromium},
        {"/home/ann/Downloads/chrome-linux/chrome", runningChrome},    // a copied folder
        {"/tmp/.mount_ChromiXYZ/usr/lib/chromium/chromium", chromium}, // an AppImage
        {"/app/chromium/chromium", chromium},                          // a Flatpak
        {"/snap/chromium/2345/usr/lib/chromium-browser/chrome", chromium},
        {"/opt/google/chrome/chrome", runningChrome},
        {"/opt/brave.com/brave/brave", Browser{"com.brave.Browser", "Brave"}},
        {"/usr/lib/firefox-esr/firefox-esr", firefox},
        {"/snap/firefox/4000/usr/lib/firefox/firefox", firefox},
        {"/usr/bin/chromium-editor", std::nullopt},
        {"/usr/bin/code", std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(BrowserRecognition::byProgram(test.executable), test.browser) << test.executable;
    }
}

TEST(BrowserRecognition, KnowsARenamedBrowserByTheFilesOfItsEngine) {
    struct Case {
        const char* name;
        std::string maps;
        const char* executable;
        bool electron;
        std::optional<Browser> browser;
    };
    const std::string pak = mapLine("/opt/x/chrome_100_percent.pak");
    const std::vector<Case> cases{
        {"a renamed Chromium", pak, "/opt/x/surf", false, chromium},
        {"a renamed Chrome keeps its name", pak, "/opt/x/chrome", false, runningChrome},
        {"an Electron app", pak, "/opt/x/code", true, std::nullopt},
        {"a CEF app", pak + mapLine("/opt/x/libcef.so"), "/opt/x/spotify", false, std::nullopt},
        {"a renamed Firefox", mapLine("/opt/ff/libxul.so"), "/opt/ff/fox", false, firefox},
        {"a versioned libxul", mapLine("/opt/ff/libxul.so.1"), "/opt/ff/fox", false, firefox},
        {"a mail client", mapLine("/usr/lib/thunderbird/libxul.so"), "/usr/lib/thunderbird/thunderbird",
         false, std::nullopt},
        {"a name that only ends alike", mapLine("/opt/x/notlibxul.so"), "/opt/x/app", false, std::nullopt},
        {"nothing of either", mapLine("/usr/lib/x86_64-linux-gnu/libc.so.6"), "/usr/bin/editor", false,
         std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(BrowserRecognition::byMappedFiles(test.maps, test.executable, test.electron), test.browser)
            << test.name;
    }
}

TEST(RunningBrowsers, EachMainProcessIsABrowserOfItsOwn) {
    FakeProc proc;
    const std::string lib = "/usr/lib/chromium/chromium";
    proc.add({100, lib, 1, {lib}});
    proc.add({101, lib, 100, {lib, "--type=zygote"}});
    proc.add({102, lib, 101, {lib, "--type=renderer"}});
    proc.add({200, "/home/ann/copy/chromium", 7, {"/home/ann/copy/chromium", "--user-data-dir=/tmp/p"}});
    proc.add({300, "/tmp/.mount_abc/usr/lib/chromium/chromium", 1});
    proc.add({399, "/usr/bin/bwrap", 1});
    proc.add({400, "/app/chromium/chromium", 399});
    proc.sandbox(400, "root/.flatpak-info", "[Application]\nname=org.chromium.Chromium\n");
    proc.add({500, "/snap/chromium/2345/usr/lib/chromium-browser/chrome", 1});
    proc.add({600, "/opt/renamed/surf", 1, {}, mapLine("/opt/renamed/chrome_100_percent.pak")});
    proc.add({700, "/opt/ff/fox", 1, {}, mapLine("/opt/ff/libxul.so")});
    proc.add({701, "/opt/ff/fox", 700, {"/opt/ff/fox", "-contentproc"}, mapLine("/opt/ff/libxul.so")});
    proc.add({800, "/usr/lib/thunderbird/thunderbird", 1, {}, mapLine("/usr/lib/thunderbird/libxul.so")});
    proc.add({900, lib, 1, {lib, "--type=renderer"}}); // a helper whose browser is gone
    proc.add({1000, lib, 1, {lib}, "", 1001});         // someone else's
    proc.add({1100, "/usr/bin/editor", 1});

    const RunningBrowsers browsers = proc.browsers();
    std::vector<std::string> seen;
    for (const auto& running : browsers.list()) {
        seen.push_back(std::to_string(running.process.pid) + " " + running.browser.id +
                       (running.sandbox == BrowserSandbox::flatpak ? " flatpak"
                        : running.sandbox == BrowserSandbox::snap  ? " snap"
                                                                   : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "100 org.chromium.Chromium",
                        "200 org.chromium.Chromium",
                        "300 org.chromium.Chromium",
                        "400 org.chromium.Chromium flatpak",
                        "500 org.chromium.Chromium snap",
                        "600 org.chromium.Chromium",
                        "700 org.mozilla.firefox",
                    }));

    EXPECT_EQ(browsers.owning(102)->process.pid, 100);
    EXPECT_EQ(browsers.owning(100)->process.pid, 100);
    EXPECT_EQ(browsers.owning(701)->process.pid, 700);
    EXPECT_EQ(browsers.owning(900), std::nullopt);
    EXPECT_EQ(browsers.owning(1000), std::nullopt);
    EXPECT_EQ(browsers.owning(1100), std::nullopt);
    EXPECT_EQ(browsers.owning(4242), std::nullopt);
}

TEST(RunningBrowsers, AnInstalledBrowserGoesByTheIdentityOfItsEntry) {
    FakeProc proc;
    const std::string esr = "/usr/lib/firefox-esr/firefox-esr";
    proc.add({100, esr, 1});
    proc.add({200, "/opt/x/chromium", 1});
    DesktopEntry web{"web-app.desktop", "web-app", "A web app", "/a/web-app.desktop", esr, {esr}};
    DesktopEntry fox{
        "firefox-esr.desktop", "org.mozilla.firefox", "Firefox ESR", "/a/ff.desktop", esr, {esr}};
    DesktopEntry tor{"tor.desktop",    "org.torproject.torbrowser", "Tor",
                     "/a/tor.desktop", "/opt/x/chromium",           {"/opt/x/chromium"}};
    const auto browsers =
        proc.browsers(std::make_shared<FixedApps>(std::vector<DesktopEntry>{web, fox, tor}));
    const auto list = browsers.list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].browser, firefox); // the table's name, not the entry's
    EXPECT_EQ(list[1].browser, (Browser{"org.torproject.torbrowser", "Tor Browser"}));
}

TEST(RunningBrowsers, AProgramLookedAtBeforeItExecutedTheBrowserIsLookedAtAgain) {
    FakeProc proc;
    proc.add({100, "/usr/bin/dash", 1, {"/bin/sh", "/usr/bin/chromium"}});
    const auto browsers = proc.browsers();
    EXPECT_TRUE(browsers.list().empty());
    // The launch script executes the program: same pid, same start time.
    std::filesystem::remove(proc.folder / "100" / "exe");
    std::filesystem::create_symlink("/usr/lib/chromium/chromium", proc.folder / "100" / "exe");
    ASSERT_EQ(browsers.list().size(), 1u);
    EXPECT_EQ(browsers.list()[0].browser, chromium);
}

TEST(RunningBrowsers, AProgramUnknownByNameIsLookedAtOnceItHasSettled) {
    // A renamed Chromium that started a moment ago.
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto ticks = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    FakeProc proc;
    proc.add({100,
              "/opt/renamed/surf",
              1,
              {},
              mapLine("/opt/renamed/chrome_100_percent.pak"),
              1000,
              static_cast<std::uint64_t>(now.tv_sec) * ticks});
    const auto browsers = proc.browsers();
    EXPECT_TRUE(browsers.list().empty());
    // Some seconds later (the same process, as its start time is rewritten).
    std::filesystem::remove_all(proc.folder / "100");
    proc.add({100, "/opt/renamed/surf", 1, {}, mapLine("/opt/renamed/chrome_100_percent.pak")});
    ASSERT_EQ(browsers.list().size(), 1u);
}

TEST(ScopedProcessTable, ShowsOnlyTheHeadAndWhatDescendsFromIt) {
    FakeProc proc;
    proc.add({10, "/usr/bin/test-runner", 1});
    proc.add({20, "/usr/bin/app", 10});
    proc.add({30, "/usr/lib/chromium/chromium", 20});
    proc.add({40, "/usr/lib/chromium/chromium", 1}); // the user's own browser
    proc.add({50, "/usr/bin/loop", 50});             // its own parent, as no process is
    const ScopedProcessTable table(std::make_shared<ProcProcessTable>(proc.folder.path()), 10,
                                   proc.folder.path());
    std::vector<std::int32_t> pids;
    for (const auto& process : table.list()) {
        pids.push_back(process.pid);
    }
    EXPECT_EQ(pids, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_TRUE(table.lookup(30));
    EXPECT_FALSE(table.lookup(40));
    EXPECT_EQ(table.startTime(40), 100u);

    const testing::ScopedEnvironment scope("HALVENMOOR_PROCESS_SCOPE", "10");
    EXPECT_EQ(ScopedProcessTable::headFromEnvironment(), 10);
    for (const char* value : {"", "0", "-3", "12x", "x"}) {
        const testing::ScopedEnvironment bad("HALVENMOOR_PROCESS_SCOPE", std::string(value));
        EXPECT_EQ(ScopedProcessTable::headFromEnvironment(), std::nullopt) << value;
    }
}

TEST(ProcessDetails, AFileThatFailsToReadReadsAsNothing) {
    // As a process that ends between the open and the read of its files.
    TempFolder proc;
    std::filesystem::create_directories(proc / "7" / "maps");
    std::filesystem::create_directories(proc / "7" / "stat");
    const ProcessDetails details(proc.path());
    EXPECT_EQ(details.maps(7), "");
    EXPECT_EQ(details.parent(7), std::nullopt);
    EXPECT_TRUE(details.arguments(8).empty());
}

TEST(ProcessDetails, ReadsTheParentFromTheFourthField) {
    struct Case {
        const char* line;
        std::optional<std::int32_t> parent;
    };
    const std::vector<Case> cases = {
        {"4242 (halvenmoor-brid) S 4100 4242 4100 0 -1", 4100},
        {"17 (a) b) (c) R 1 17 17", 1},
        {"17 (no parent) S 0 17", std::nullopt},
        {"17 (cut) S", std::nullopt},
        {"17 no brackets S 5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ProcessDetails::parseParentPid(test.line), test.parent) << test.line;
    }
}

} // namespace
} // namespace halvenmoor
