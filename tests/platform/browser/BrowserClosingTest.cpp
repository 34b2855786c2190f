#include "platform/browser/BrowserClosing.h"

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "platform/LinuxProcessSignaller.h"
#include "platform/LinuxWorkspace.h"
#include "platform/ProcProcessTable.h"
#include "platform/XdgInstalledApps.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/Chromium.h"

namespace halvenmoor {
namespace {

using Countdown = BrowserClosingCountdown;

using testing::chrome;
using testing::chromium;
using testing::firefox;

using Lacks = BrowserClosingCopy::Lacks;

BrowserInstance copyOf(const Browser& browser, std::int32_t pid, bool bridged,
                       std::optional<bool> privateWindows, BrowserSandbox sandbox = BrowserSandbox::none) {
    return {browser, {pid, 7}, sandbox, bridged, privateWindows, false};
}

// The countdown of a browser that runs as one copy, in no profile folder
// told, that lacks what `lacks` says.
Countdown alone(const Browser& browser, long long seconds, bool canConnect, Lacks lacks = Lacks::extension) {
    return {browser, seconds, canConnect, {{"", lacks}}, 1};
}

// What was asked to quit, by pid.
class RecordingWorkspace final : public Workspace {
  public:
    std::vector<std::string> quits;
    std::vector<WorkspaceApp> runningApps() override { return {}; }
    bool terminate(const WorkspaceApp& app) override {
        quits.push_back("terminate " + std::to_string(app.process.pid));
        return true;
    }
    bool forceTerminate(const WorkspaceApp& app) override {
        quits.push_back("force " + std::to_string(app.process.pid));
        return true;
    }
};

BrowserClosing::Inputs locked() {
    BrowserClosing::Inputs inputs;
    inputs.checked = true;
    inputs.locked = true;
    inputs.everConnected = true;
    return inputs;
}

// Real processes: a browser's program that ignores the polite request, and
// a copy of the same program elsewhere that belongs to no browser.
TEST(BrowserClosing, QuitsTheBrowsersOwnProgramPolitelyThenByForce) {
    testing::TempFolder folder;
    const auto browserProgram = folder.copyProgram(testing::sleepProgram(), "lib/firefox/firefox");
    const auto otherProgram = folder.copyProgram(testing::sleepProgram(), "bin/other");
    XdgInstalledApps installed({folder / "applications"}, (folder / "bin").string());
    ProcProcessTable processes;
    LinuxProcessSignaller signaller;
    LinuxWorkspace workspace(processes, installed, signaller);
    testing::Child browser(browserProgram, {"120"}, /*blockTerm=*/true);
    testing::Child other(otherProgram, {"120"});

    BrowserClosing closing;
    auto inputs = locked();
    inputs.unsupported = {firefox};
    inputs.instances = {copyOf(firefox, browser.pid(), false, std::nullopt)};
    inputs.instances[0].process.startTime = *processes.startTime(browser.pid());

    EXPECT_EQ(closing.pass(inputs, workspace, 100), (std::vector<Countdown>{alone(firefox, 60, false)}));
    EXPECT_EQ(closing.pass(inputs, workspace, 159.5), (std::vector<Countdown>{alone(firefox, 1, false)}));
    EXPECT_EQ(browser.pendingSignals(), 0u);

    closing.pass(inputs, workspace, 160);
    EXPECT_EQ(browser.pendingSignals() & testing::signalBit(SIGTERM), testing::signalBit(SIGTERM));
    closing.pass(inputs, workspace, 168);
    EXPECT_FALSE(browser.hasEnded());
    closing.pass(inputs, workspace, 168.5);
    EXPECT_EQ(browser.waitForSignal(), SIGKILL);
    EXPECT_FALSE(other.hasEnded());

    // Unlocked, nothing is counted.
    inputs.locked = false;
    EXPECT_EQ(closing.pass(inputs, workspace, 170), std::vector<Countdown>{});
}

TEST(BrowserClosing, QuitsOnlyTheCopiesOfABrowserThatCantBeRead) {
    using Failure = NativeHostInstaller::Result::Failure;
    const Failure refused{Failure::Kind::profile, "/p/20", "Operation not permitted",
                          Failure::Refusal::othersCanWrite};
    // Each copy in a profile folder of its own, named after its pid.
    auto in = [](BrowserInstance copy) {
        copy.profile = "/p/" + std::to_string(copy.process.pid);
        return copy;
    };
    struct Case {
        const char* name;
        std::vector<BrowserInstance> copies;
        std::vector<std::string> quits;
        bool canConnect;
        std::vector<BrowserClosingCopy> closed; // the copies the countdown names
    };
    const std::vector<Case> cases{
        {"a second profile without the extension",
         {in(copyOf(chromium, 10, true, true)), in(copyOf(chromium, 20, false, std::nullopt))},
         {"terminate 20"},
         true,
         {{"/p/20", Lacks::extension}}},
        {"private windows hidden from the extension",
         {in(copyOf(chromium, 10, true, false)), in(copyOf(chromium, 20, true, true))},
         {"terminate 10"},
         true,
         {{"/p/10", Lacks::privateWindows}}},
        {"not yet told about private windows",
         {in(copyOf(chromium, 10, true, std::nullopt))},
         {"terminate 10"},
         true,
         {{"/p/10", Lacks::privateWindows}}},
        {"a Flatpak beside a read copy",
         {in(copyOf(chromium, 10, true, true)),
          in(copyOf(chromium, 30, false, std::nullopt, BrowserSandbox::flatpak))},
         {"terminate 30"},
         false,
         {{"/p/30", Lacks::sandbox}}},
        {"two copies without the extension",
         {in(copyOf(chromium, 10, false, std::nullopt)), in(copyOf(chromium, 20, false, std::nullopt))},
         {"terminate 10", "terminate 20"},
         true,
         {{"/p/10", Lacks::extension}, {"/p/20", Lacks::extension}}},
        {"a second profile whose folder was left alone",
         {in(copyOf(chromium, 10, true, true)),
          [&] {
              auto copy = in(copyOf(chromium, 20, false, std::nullopt));
              copy.folderLeftAlone = refused;
              return copy;
          }()},
         {"terminate 20"},
         true,
         {{"/p/20", Lacks::folder, refused}}},
        {"one without the extension, one hidden from it, one read",
         {in(copyOf(chromium, 10, false, std::nullopt)), in(copyOf(chromium, 20, true, false)),
          in(copyOf(chromium, 30, true, true))},
         {"terminate 10", "terminate 20"},
         true,
         {{"/p/10", Lacks::extension}, {"/p/20", Lacks::privateWindows}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RecordingWorkspace workspace;
        BrowserClosing closing;
        auto inputs = locked();
        inputs.installed = {chromium};
        inputs.probed = {chromium.id};
        inputs.instances = test.copies;
        EXPECT_EQ(closing.pass(inputs, workspace, 100),
                  (std::vector<Countdown>{{chromium, 60, test.canConnect, test.closed, test.copies.size()}}));
        closing.pass(inputs, workspace, 160);
        EXPECT_EQ(workspace.quits, test.quits);
    }

    // Every copy read: nothing counted, even before the access says so.
    RecordingWorkspace workspace;
    BrowserClosing closing;
    auto inputs = locked();
    inputs.installed = {chromium};
    inputs.probed = {chromium.id};
    inputs.instances = {copyOf(chromium, 10, true, true), copyOf(chromium, 20, true, true)};
    EXPECT_EQ(closing.pass(inputs, workspace, 100), std::vector<Countdown>{});
}

// What a browser's account asks of the user first: a folder put right before
// an extension added, an extension added before private windows allowed.
TEST(BrowserAccount, TheFirstFixThatApplies) {
    using Fix = BrowserAccount::Fix;
    using Failure = NativeHostInstaller::Result::Failure;
    const BrowserClosingCopy folder{"/p/1", Lacks::folder, Failure{}};
    const BrowserClosingCopy extension{"/p/2", Lacks::extension};
    const BrowserClosingCopy hidden{"/p/3", Lacks::privateWindows};
    const BrowserClosingCopy sandbox{"", Lacks::sandbox};
    struct Case {
        std::vector<BrowserClosingCopy> copies;
        Fix fix;
    };
    for (const auto& [copies, fix] : std::vector<Case>{{{hidden, extension, folder}, Fix::retryFolder},
                                                       {{hidden, extension}, Fix::connect},
                                                       {{hidden}, Fix::allowPrivateWindows},
                                                       {{sandbox}, Fix::none},
                                                       {{}, Fix::connect}}) {
        EXPECT_EQ((BrowserAccount{chromium, copies, 3}).fix(), fix) << copies.size();
    }

    // Each running browser with a copy that isn't read, in the order first listed.
    auto read = copyOf(chromium, 10, true, true);
    read.profile = "/p/10";
    auto unread = copyOf(chromium, 20, true, false);
    unread.profile = "/p/20";
    const auto accounts = BrowserAccount::of({read, copyOf(chrome, 30, true, true), unread});
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0], (BrowserAccount{chromium, {{"/p/20", Lacks::privateWindows}}, 2}));
    EXPECT_TRUE(accounts[0].namesCopies());
}

TEST(BrowserClosing, CountsABrowserKnownOnlyByWhatItRuns) {
    // A copied Chromium folder, with no Chromium installed.
    RecordingWorkspace workspace;
    BrowserClosing closing;
    auto inputs = locked();
    inputs.instances = {copyOf(chromium, 10, false, std::nullopt)};
    EXPECT_EQ(closing.pass(inputs, workspace, 100), (std::vector<Countdown>{alone(chromium, 60, false)}));
    closing.pass(inputs, workspace, 160);
    EXPECT_EQ(workspace.quits, std::vector<std::string>{"terminate 10"});
}

// Passes every second from `from` on, changing the copies as `copiesAt`
// says; the time of the first polite request to quit, or none by `to`.
std::optional<double> firstQuit(BrowserClosing& closing, BrowserClosing::Inputs inputs, double from,
                                double to,
                                const std::function<std::vector<BrowserInstance>(double now)>& copiesAt) {
    RecordingWorkspace workspace;
    for (double now = from; now <= to; now += 1) {
        inputs.instances = copiesAt(now);
        closing.pass(inputs, workspace, now);
        if (!workspace.quits.empty())
            return now;
    }
    return std::nullopt;
}

BrowserInstance switching(std::int32_t pid) {
    auto copy = copyOf(chromium, pid, true, false);
    copy.permissionPage = true;
    return copy;
}

BrowserClosing::Inputs lockedWithChromium() {
    auto inputs = locked();
    inputs.installed = {chromium};
    inputs.probed = {chromium.id};
    return inputs;
}

TEST(BrowserClosing, ACountdownWaitsWhileThePrivateWindowPermissionIsSwitchedOn) {
    // Connected without the permission: counted down. The user opens the
    // extension's details at 110 and switches the permission on at 140;
    // the extension reloads, its bridge is gone until 143 and comes back
    // seeing private windows.
    BrowserClosing closing;
    auto inputs = lockedWithChromium();
    RecordingWorkspace workspace;
    inputs.instances = {copyOf(chromium, 10, true, false)};
    const auto hidden = [](long long seconds) {
        return std::vector<Countdown>{alone(chromium, seconds, true, Lacks::privateWindows)};
    };
    EXPECT_EQ(closing.pass(inputs, workspace, 100), hidden(60));
    EXPECT_EQ(closing.pass(inputs, workspace, 110), hidden(50));
    inputs.instances = {switching(10)};
    for (double now : {111.0, 125.0, 140.0}) {
        EXPECT_EQ(closing.pass(inputs, workspace, now), hidden(50)) << now;
    }
    inputs.instances = {copyOf(chromium, 10, false, std::nullopt)};
    EXPECT_EQ(closing.pass(inputs, workspace, 143), (std::vector<Countdown>{alone(chromium, 50, true)}));
    inputs.instances = {copyOf(chromium, 10, true, true)};
    EXPECT_EQ(closing.pass(inputs, workspace, 144), std::vector<Countdown>{});
    EXPECT_TRUE(workspace.quits.empty());
    EXPECT_EQ(closing.held().at(chromium.id), 33);
}

TEST(BrowserClosing, TheWaitingIsBoundedWhateverTheUserLeavesOpen) {
    using Copies = std::vector<BrowserInstance>;
    struct Case {
        const char* what;
        std::function<Copies(double)> copies;
        std::optional<std::string> connecting;
        std::optional<double> quit; // when it is asked to quit
    };
    const std::vector<Case> cases = {
        {"nothing switched", [](double) { return Copies{copyOf(chromium, 10, true, false)}; }, {}, 160},
        {"the details page left open", [](double) { return Copies{switching(10)}; }, {}, 220},
        {"connecting left under way", [](double) { return Copies{copyOf(chromium, 10, false, {})}; },
         chromium.id, 220},
        // A bridge gone for good after the page was open: ten seconds of reloading.
        {"an extension that never comes back",
         [](double now) { return Copies{now < 120 ? switching(10) : copyOf(chromium, 10, false, {})}; },
         {},
         189},
        // The page open, then closed: the countdown goes on from where it stood.
        {"the page closed again",
         [](double now) { return Copies{now < 120 ? switching(10) : copyOf(chromium, 10, true, false)}; },
         {},
         179},
        // Another copy that can't be read gets no waiting from it.
        {"beside a copy without the extension",
         [](double) {
             return Copies{switching(10), copyOf(chromium, 11, false, {})};
         },
         {},
         160},
        // Dropping the bridge again and again adds nothing past the bound.
        {"a bridge that keeps dropping",
         [](double now) {
             return Copies{static_cast<int>(now) % 4 == 0 ? switching(10) : copyOf(chromium, 10, false, {})};
         },
         {},
         220},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        BrowserClosing closing;
        auto inputs = lockedWithChromium();
        inputs.connecting = test.connecting;
        EXPECT_EQ(firstQuit(closing, inputs, 100, 400, test.copies), test.quit);
    }
}

TEST(BrowserClosing, TheBoundStandsAsLongAsWebsitesStayLocked) {
    BrowserClosing closing;
    auto inputs = lockedWithChromium();
    auto open = [](double) { return std::vector<BrowserInstance>{switching(10)}; };
    EXPECT_EQ(firstQuit(closing, inputs, 100, 400, open), 220);
    // Quit and opened again: the short countdown, with no more waiting.
    auto none = [](double) { return std::vector<BrowserInstance>{}; };
    EXPECT_EQ(firstQuit(closing, inputs, 221, 230, none), std::nullopt);
    EXPECT_EQ(firstQuit(closing, inputs, 231, 400, open), 246);
    // A new lock: the waiting is there again.
    inputs.locked = false;
    EXPECT_EQ(firstQuit(closing, inputs, 400, 401, open), std::nullopt);
    inputs.locked = true;
    EXPECT_EQ(firstQuit(closing, inputs, 402, 700, open), 522);
}

} // namespace
} // namespace halvenmoor
