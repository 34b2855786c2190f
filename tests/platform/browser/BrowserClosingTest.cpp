#include "platform/browser/BrowserClosing.h"

#include <csignal>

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

const Browser firefox{"org.mozilla.firefox", "Firefox"};
using testing::chromium;

BrowserInstance copyOf(const Browser& browser, std::int32_t pid, bool bridged,
                       std::optional<bool> privateWindows, BrowserSandbox sandbox = BrowserSandbox::none) {
    return {browser, {pid, 7}, sandbox, bridged, privateWindows};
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

    EXPECT_EQ(closing.pass(inputs, workspace, 100), (std::vector<Countdown>{{firefox, 60, false}}));
    EXPECT_EQ(closing.pass(inputs, workspace, 159.5), (std::vector<Countdown>{{firefox, 1, false}}));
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
    struct Case {
        const char* name;
        std::vector<BrowserInstance> copies;
        std::vector<std::string> quits;
        bool canConnect;
    };
    const std::vector<Case> cases{
        {"a second profile without the extension",
         {copyOf(chromium, 10, true, true), copyOf(chromium, 20, false, std::nullopt)},
         {"terminate 20"},
         true},
        {"private windows hidden from the extension",
         {copyOf(chromium, 10, true, false), copyOf(chromium, 20, true, true)},
         {"terminate 10"},
         true},
        {"not yet told about private windows",
         {copyOf(chromium, 10, true, std::nullopt)},
         {"terminate 10"},
         true},
        {"a Flatpak beside a read copy",
         {copyOf(chromium, 10, true, true),
          copyOf(chromium, 30, false, std::nullopt, BrowserSandbox::flatpak)},
         {"terminate 30"},
         false},
        {"two copies without the extension",
         {copyOf(chromium, 10, false, std::nullopt), copyOf(chromium, 20, false, std::nullopt)},
         {"terminate 10", "terminate 20"},
         true},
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
                  (std::vector<Countdown>{{chromium, 60, test.canConnect}}));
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

TEST(BrowserClosing, CountsABrowserKnownOnlyByWhatItRuns) {
    // A copied Chromium folder, with no Chromium installed.
    RecordingWorkspace workspace;
    BrowserClosing closing;
    auto inputs = locked();
    inputs.instances = {copyOf(chromium, 10, false, std::nullopt)};
    EXPECT_EQ(closing.pass(inputs, workspace, 100), (std::vector<Countdown>{{chromium, 60, false}}));
    closing.pass(inputs, workspace, 160);
    EXPECT_EQ(workspace.quits, std::vector<std::string>{"terminate 10"});
}

} // namespace
} // namespace halvenmoor
