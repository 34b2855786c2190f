// Websites blocked for real: the app runs in --background with a temporary
// home whose state holds a running session that blocks "localhost"; a
// headless Chromium loads the companion extension, whose bridge connects to
// the app; a tab showing a blocked page served on loopback is sent away to
// the block page, and the app records what it blocked.

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "HalvenmoorCore/web/RuleCompiler.h"
#include "platform/browser/NativeHostInstaller.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/TempFolder.h"

#if !defined(HALVENMOOR_APP_PATH) || !defined(HALVENMOOR_BRIDGE_PATH) || !defined(HALVENMOOR_SOURCE_DIR)
#error "The browser end-to-end test needs the app, the bridge and the source folder."
#endif

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

const std::filesystem::path extension =
    std::filesystem::path(HALVENMOOR_SOURCE_DIR) / "browser-extension" / "chromium";

class BrowserEnforcementEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"home", "data/Halvenmoor", "config", "run"}) {
            std::filesystem::create_directories(folder_ / name);
        }
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    }

    void TearDown() override {
        if (app_ > 0) {
            ::kill(app_, SIGTERM);
            if (!testing::eventually([&] { return ::waitpid(app_, nullptr, WNOHANG) == app_; }, 10s)) {
                ::kill(app_, SIGKILL);
                ::waitpid(app_, nullptr, 0);
            }
        }
    }

    std::vector<std::string> environment() const {
        return {"HOME=" + (folder_ / "home").string(),
                "XDG_DATA_HOME=" + (folder_ / "data").string(),
                "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
                "QT_QPA_PLATFORM=offscreen",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    }

    // A session of the block that the daemon finds when the app starts.
    void writeRunningSession(const Block& block) {
        Session session;
        session.id = Uuid::random();
        session.blockID = block.id;
        session.blockName = block.name;
        session.tier = Tier::gentle;
        session.startedAt = Date::now();
        session.endsAt = session.startedAt + 600;
        session.rules = RuleCompiler::compile(block, Tier::gentle);
        session.ownerUID = static_cast<std::uint32_t>(::getuid());
        DaemonState state;
        state.activeSession = session;
        ASSERT_FALSE(writeSecurely(writeJson(toJson(state, JsonCodec::iso())), statePath()));
    }

    std::filesystem::path statePath() const { return folder_ / "data" / "Halvenmoor" / "state.json"; }

    void startApp() {
        std::vector<std::string> argv{HALVENMOOR_APP_PATH, "--background"};
        std::vector<std::string> env = testing::environmentWith(environment());
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [](const std::string& entry) {
                                     return entry.rfind("DISPLAY=", 0) == 0 ||
                                            entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                                            entry.rfind("HALVENMOOR_RESOURCES=", 0) == 0;
                                 }),
                  env.end());
        auto argvPointers = testing::pointers(argv);
        auto envPointers = testing::pointers(env);
        ASSERT_EQ(
            ::posix_spawn(&app_, argv[0].c_str(), nullptr, nullptr, argvPointers.data(), envPointers.data()),
            0);
    }

    // The blocked events the daemon has recorded so far.
    std::vector<BlockedEvent> recordedBlocks() const {
        const auto bytes = readFile(statePath());
        if (!bytes) {
            return {};
        }
        try {
            DaemonState state;
            fromJson(parseJson(*bytes), state, JsonCodec::iso());
            return state.recentBlocked;
        } catch (const std::exception&) {
            return {}; // caught between two writes: read again
        }
    }

    TempFolder folder_;
    pid_t app_ = -1;
};

TEST_F(BrowserEnforcementEndToEndTest, ABlockedTabIsSentToTheBlockPage) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    const testing::LoopbackPages pages;
    Block block;
    block.id = Uuid::random();
    block.name = "Focus";
    block.websites = {WebsiteRule{"localhost", false}};
    block.isEnabled = true;
    writeRunningSession(block);
    startApp();
    ASSERT_TRUE(testing::eventually(
        [&] { return std::filesystem::exists(folder_ / "data" / "Halvenmoor" / "browsers.sock"); }, 20s));

    // What the connect action writes, in the profile the browser is given.
    const NativeHostInstaller installer(
        {folder_ / "home", folder_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
    const auto connected = installer.connect("org.chromium.Chromium");
    ASSERT_TRUE(connected && !connected->error);

    testing::HeadlessChromium browser(folder_ / "config" / "chromium", extension, environment(),
                                      {pages.url("/blocked", "localhost")});

    // The page loads, then the app sends its tab away and reports it.
    ASSERT_TRUE(testing::eventually([&] { return pages.requests("/blocked") > 0; }, 30s));
    ASSERT_TRUE(testing::eventually(
        [&] {
            for (const auto& event : recordedBlocks()) {
                if (event.kind == BlockedEvent::Kind::host && event.identifier == "localhost") {
                    return true;
                }
            }
            return false;
        },
        30s))
        << testing::readFile(folder_ / "config" / "chromium.log");

    // The tab has left the page for good: it asks for nothing more.
    ASSERT_TRUE(testing::eventually(
        [&] {
            const int before = pages.requests("/blocked/alive");
            std::this_thread::sleep_for(500ms);
            return pages.requests("/blocked/alive") == before;
        },
        10s));
    EXPECT_EQ(pages.requests("/blocked"), 1);
}

} // namespace
} // namespace halvenmoor
