#include "platform/browser/BrowserClosing.h"

#include <csignal>

#include <gtest/gtest.h>

#include "platform/LinuxProcessSignaller.h"
#include "platform/LinuxWorkspace.h"
#include "platform/ProcProcessTable.h"
#include "platform/XdgInstalledApps.h"
#include "tests/platform/PlatformTestSupport.h"

namespace halvenmoor {
namespace {

// Real processes: a browser's program that ignores the polite request, and
// a copy of the same program elsewhere that belongs to no browser.
TEST(BrowserClosing, QuitsTheBrowsersOwnProgramPolitelyThenByForce) {
    test::TempFolder folder;
    const auto browserProgram = folder.copyProgram(test::sleepProgram(), "lib/firefox/firefox");
    const auto otherProgram = folder.copyProgram(test::sleepProgram(), "bin/other");
    folder.write("applications/firefox.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nExec=" +
                                                     browserProgram.string() + " %u\n");
    XdgInstalledApps installed({folder / "applications"}, (folder / "bin").string());
    ProcProcessTable processes;
    LinuxProcessSignaller signaller;
    LinuxWorkspace workspace(processes, installed, signaller);
    test::Child browser(browserProgram, {"120"}, /*blockTerm=*/true);
    test::Child other(otherProgram, {"120"});

    BrowserClosing closing;
    BrowserClosing::Inputs inputs;
    inputs.checked = true;
    inputs.locked = true;
    inputs.everConnected = true;
    inputs.unsupported = {{"org.mozilla.firefox", "Firefox"}};

    using Countdown = BrowserClosingCountdown;
    EXPECT_EQ(closing.pass(inputs, workspace, 100),
              (std::vector<Countdown>{{{"org.mozilla.firefox", "Firefox"}, 60, false}}));
    EXPECT_EQ(closing.pass(inputs, workspace, 159.5),
              (std::vector<Countdown>{{{"org.mozilla.firefox", "Firefox"}, 1, false}}));
    EXPECT_EQ(browser.pendingSignals(), 0u);

    closing.pass(inputs, workspace, 160);
    EXPECT_EQ(browser.pendingSignals() & test::signalBit(SIGTERM), test::signalBit(SIGTERM));
    closing.pass(inputs, workspace, 168);
    EXPECT_FALSE(browser.hasEnded());
    closing.pass(inputs, workspace, 168.5);
    EXPECT_EQ(browser.waitForSignal(), SIGKILL);
    EXPECT_FALSE(other.hasEnded());

    // Unlocked, nothing is counted.
    inputs.locked = false;
    EXPECT_EQ(closing.pass(inputs, workspace, 170), std::vector<Countdown>{});
}

} // namespace
} // namespace halvenmoor
