#pragma once

// The real app's services in a temporary folder, for the onboarding window:
// the container with its stores, daemon, block page and lock guard, a
// browser blocker that finds one Chromium (in memory, running and connected
// unless told otherwise), and the onboarding services the shell makes of
// them. Helpers find the window's parts and press them.

#include <memory>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/onboarding/OnboardingButton.h"
#include "Halvenmoor/onboarding/OnboardingView.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/OnboardingWiring.h"
#include "platform/browser/BrowserModel.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/FreeLoopbackPort.h"

namespace halvenmoor::testing {

// Chromium running as process 100.
inline WorkspaceApp runningChromium() {
    WorkspaceApp app;
    app.bundleID = "org.chromium.Chromium";
    app.name = "Chromium";
    app.process.pid = 100;
    app.process.startTime = 1;
    return app;
}

class OnboardingApp {
  public:
    // One Chromium in memory, running, connected or not.
    explicit OnboardingApp(bool browserConnected = true) {
        BrowserBlocker::Services browsers;
        browsers.browsers = model;
        workspace->setApps({runningChromium()});
        browsers.workspace = workspace;
        browsers.clock = clock;
        browsers.discover = [] {
            return InstalledBrowsers{{Browser{"org.chromium.Chromium", "Chromium Web Browser"}}, {}};
        };
        model->setBrowser("org.chromium.Chromium", {true, browserConnected, {}});
        build(std::move(browsers), false);
    }
    // The browsers the caller gives, and the real category lists.
    explicit OnboardingApp(BrowserBlocker::Services browsers) { build(std::move(browsers), true); }

    void build(BrowserBlocker::Services browsers, bool builtInCategories) {
        AppEnvironment::Dependencies dependencies;
        dependencies.daemon = fakeCollaborators(clock, std::make_shared<MemoryStore>());
        dependencies.dataFolder = folder("data");
        if (!builtInCategories) {
            dependencies.blocks.domains = [](PresetID preset) {
                return std::vector<std::string>{std::string(rawValue(preset)) + ".example"};
            };
        }
        dependencies.daemonTick = std::chrono::milliseconds(20);
        dependencies.monitorPause = std::chrono::milliseconds(20);
        dependencies.agentPaths.autostartFolder = folder("autostart");
        dependencies.agentPaths.userUnitFolder = folder("units");
        dependencies.agentPaths.systemUnitFolder = folder("system");
        dependencies.agentPaths.executable = "/opt/elsewhere/bin/Halvenmoor";
        dependencies.defaults = &*defaults;
        dependencies.installPrefix = folder("prefix");
        dependencies.clock = clock;
        dependencies.listenForShowWindow = false;
        dependencies.blockPage.firstPort = static_cast<std::uint16_t>(blockPagePort);
        dependencies.blockPage.portCount = 1;
        dependencies.secrets = &secrets;
        dependencies.location = [record = location] { return std::make_unique<FakeLocation>(record); };
        browsers.probeWait = std::chrono::milliseconds(100);
        browsers.scanPause = std::chrono::milliseconds(200);
        dependencies.browsers = std::move(browsers);
        env = std::make_unique<AppEnvironment>(std::move(dependencies));
        views = BrowserViewSource::following(*env->browsers());
    }
    ~OnboardingApp() {
        delete views;
        env.reset();
    }

    // The shell's services, with opening a site recorded instead of done.
    OnboardingServices services(bool isAdmin = true) {
        OnboardingServices made = onboardingServices(*env, *views);
        made.isAdmin = isAdmin;
        made.demoSite.hasApp = [](const std::string& id) { return id == "org.chromium.Chromium"; };
        made.demoSite.open = [this](const std::string&, const std::string& address) {
            opened.push_back(address);
        };
        return made;
    }

    bool browserConnected() {
        const auto& access = env->browsers()->access();
        const auto found = access.find("org.chromium.Chromium");
        return found != access.end() && found->second == BrowserBlocker::Access::connected;
    }

    std::filesystem::path folder(const char* name) const {
        return std::filesystem::path(dir.path().toStdString()) / name;
    }

    QTemporaryDir dir;
    ScratchDefaults defaults;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    int blockPagePort = testing::freeLoopbackPort();
    MemorySecrets secrets;
    std::shared_ptr<FakeLocation::Record> location = std::make_shared<FakeLocation::Record>();
    std::shared_ptr<InMemoryBrowserModel> model = std::make_shared<InMemoryBrowserModel>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::unique_ptr<AppEnvironment> env;
    BrowserViewSource* views = nullptr;
    std::vector<std::string> opened;
};

// The visible button of the window whose accessible name or text is `name`.
inline QAbstractButton* buttonNamed(QWidget& window, const QString& name) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && (button->accessibleName() == name || button->text() == name)) {
            return button;
        }
    }
    return nullptr;
}

inline void click(QWidget& window, const QString& name) {
    QAbstractButton* button = buttonNamed(window, name);
    ASSERT_NE(button, nullptr) << "no button " << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Presses the bottom bar's button, which must read `label`.
inline void pressFooter(OnboardingView& view, const QString& label) {
    OnboardingButton* footer = view.footerButton();
    ASSERT_TRUE(footer->isVisible()) << label.toStdString();
    ASSERT_EQ(footer->text(), label);
    ASSERT_TRUE(footer->isEnabled()) << label.toStdString();
    QTest::mouseClick(footer, Qt::LeftButton);
}

} // namespace halvenmoor::testing
