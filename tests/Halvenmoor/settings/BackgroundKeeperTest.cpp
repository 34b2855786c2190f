#include "Halvenmoor/settings/BackgroundKeeper.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSettings>

#include <gtest/gtest.h>

#include "Halvenmoor/settings/BackgroundSection.h"
#include "Halvenmoor/text/Localized.h"
#include "platform/desktop/LoginAgent.h"
#include "tests/Halvenmoor/settings/FakeLoginAgent.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;

using testing::AgentState;
using testing::FakeLoginAgent;

using Calls = std::vector<std::string>;

class BackgroundKeeperTest : public ::testing::Test {
  protected:
    std::unique_ptr<BackgroundKeeper> keeper(const fs::path& installPrefix = "/opt/halvenmoor") {
        return std::make_unique<BackgroundKeeper>(std::make_unique<FakeLoginAgent>(agent_), *defaults_,
                                                  installPrefix, &locks_);
    }

    std::shared_ptr<AgentState> agent_ = std::make_shared<AgentState>();
    testing::FakeLockQuestions locks_;
    testing::ScratchDefaults defaults_;
};

TEST_F(BackgroundKeeperTest, SwitchingTheAgentOnAndOff) {
    auto keeper = this->keeper();
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::notRegistered);
    keeper->setEnabled(true);
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::enabled);
    EXPECT_FALSE(keeper->error());
    keeper->setEnabled(false);
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::notRegistered);
    EXPECT_EQ(agent_->calls, (Calls{"register", "unregister"}));

    // A change made outside the app shows at the next look.
    agent_->status = LoginAgent::Status::enabled;
    keeper->refreshStatus();
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::enabled);
}

// Whoever asks (a switch drawn before the lock began, the uninstaller),
// the agent stays registered while something is locked; turning it on is
// always allowed.
TEST_F(BackgroundKeeperTest, TheAgentCantBeTurnedOffWhileSomethingIsLocked) {
    bool locked = true;
    locks_.somethingLocked = [&locked] { return locked; };
    auto keeper = this->keeper();
    EXPECT_TRUE(keeper->setEnabled(true));
    EXPECT_FALSE(keeper->setEnabled(false));
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::enabled);
    EXPECT_EQ(agent_->calls, (Calls{"register"}));

    locked = false;
    EXPECT_TRUE(keeper->setEnabled(false));
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::notRegistered);
}

TEST_F(BackgroundKeeperTest, AFailedRegistrationLeavesItsReasonUntilTheNextSuccess) {
    std::vector<LoginAgent::Status> statuses;
    auto keeper = this->keeper();
    QObject::connect(keeper.get(), &BackgroundKeeper::statusChanged,
                     [&statuses](LoginAgent::Status status) { statuses.push_back(status); });
    agent_->failure = LoginAgentError{LoginAgentError::Kind::notWritten,
                                      "/home/someone/.config/autostart/a.desktop", "No space left on device"};
    keeper->setEnabled(true);
    EXPECT_EQ(keeper->error(),
              QStringLiteral("The file /home/someone/.config/autostart/a.desktop could not be "
                             "written: No space left on device."));
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::notRegistered);
    {
        // Worded again in the language of the moment.
        testing::LanguageScope arabic(AppLanguage::Choice::arabic);
        ASSERT_TRUE(keeper->error());
        EXPECT_TRUE(keeper->error()->startsWith(QStringLiteral("تعذّرت كتابة الملف")))
            << keeper->error()->toStdString();
    }

    agent_->failure.reset();
    keeper->setEnabled(true);
    EXPECT_FALSE(keeper->error());
    EXPECT_EQ(statuses, (std::vector<LoginAgent::Status>{LoginAgent::Status::enabled}));
}

// Each failure of the agent is a sentence of the text tables, in both
// languages, and says which file and why where it is about one.
TEST(BackgroundKeeperWordingTest, EveryFailureOfTheAgentReadsInBothLanguages) {
    using Kind = LoginAgentError::Kind;
    std::vector<QString> missing;
    setMissingTextObserver(
        [&missing](const QString& key, AppLanguage::Choice, const QString&) { missing.push_back(key); });
    for (const Kind kind : {Kind::programNotFound, Kind::noHomeFolder, Kind::notWritten, Kind::notRemoved,
                            Kind::unitNotRead, Kind::notStarted, Kind::startsAtNextLogin, Kind::notStopped}) {
        const LoginAgentError error{kind, "/run/user/1000/halvenmoor.env", "Read-only file system"};
        const QString english = BackgroundKeeper::describe(error);
        QString arabic;
        {
            testing::LanguageScope scope(AppLanguage::Choice::arabic);
            arabic = BackgroundKeeper::describe(error);
        }
        SCOPED_TRACE(english.toStdString());
        EXPECT_FALSE(english.isEmpty());
        EXPECT_NE(arabic, english);
        const bool aboutAFile = kind == Kind::notWritten || kind == Kind::notRemoved;
        for (const QString& wording : {english, arabic}) {
            EXPECT_EQ(wording.contains(QStringLiteral("/run/user/1000/halvenmoor.env")), aboutAFile);
            EXPECT_EQ(wording.contains(QStringLiteral("Read-only file system")), aboutAFile);
        }
    }
    setMissingTextObserver({});
    EXPECT_TRUE(missing.empty()) << missing.front().toStdString();
}

TEST_F(BackgroundKeeperTest, TheAdministratorsKeepAgentTakesOver) {
    agent_->status = LoginAgent::Status::enabled;
    agent_->keepAgent = true;
    // The own agent goes when the keeper is made; the switch does nothing.
    auto keeper = this->keeper();
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::notRegistered);
    keeper->setEnabled(true);
    keeper->registerOnceIfInstalled();
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::notRegistered);
    EXPECT_FALSE(defaults_->contains(QLatin1String(BackgroundKeeper::registeredOnceKey)));
    EXPECT_EQ(agent_->calls, (Calls{"unregister"}));

    keeper->bootOutKeepAgent();
    EXPECT_EQ(agent_->calls, (Calls{"unregister", "unregister", "stop keep agent"}));
}

TEST_F(BackgroundKeeperTest, AnInstalledAppRegistersOnceByItself) {
    auto keeper = this->keeper();
    keeper->registerOnceIfInstalled();
    EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::enabled);
    EXPECT_TRUE(defaults_->value(QLatin1String(BackgroundKeeper::registeredOnceKey)).toBool());

    // The user turns it off; the next start leaves it off.
    keeper->setEnabled(false);
    auto next = this->keeper();
    next->registerOnceIfInstalled();
    EXPECT_EQ(next->status(), BackgroundKeeper::Status::notRegistered);
    EXPECT_EQ(agent_->calls, (Calls{"register", "unregister"}));
}

TEST_F(BackgroundKeeperTest, AnAppOutsideTheInstallFolderNeverRegistersByItself) {
    for (const fs::path& elsewhere : {fs::path("/opt/halven"), fs::path("/opt/halvenmoor-other"),
                                      fs::path("/opt/halvenmoor/bin/Halvenmoor/x"), fs::path()}) {
        auto keeper = this->keeper(elsewhere);
        keeper->registerOnceIfInstalled();
        EXPECT_EQ(keeper->status(), BackgroundKeeper::Status::notRegistered) << elsewhere;
        EXPECT_FALSE(defaults_->contains(QLatin1String(BackgroundKeeper::registeredOnceKey))) << elsewhere;
    }
    EXPECT_TRUE(agent_->calls.empty());
}

TEST_F(BackgroundKeeperTest, AnAgentIsKeptRunningOnlyWhileItIsRegistered) {
    struct Case {
        const char* what;
        LoginAgent::Status status;
        bool keepAgent;
        Calls expected;
    };
    const std::vector<Case> cases{
        {"registered", LoginAgent::Status::enabled, false, {"start"}},
        {"switched off", LoginAgent::Status::notRegistered, false, {}},
        {"the administrator's agent instead", LoginAgent::Status::notRegistered, true, {}},
        {"not found", LoginAgent::Status::notFound, false, {}},
    };
    for (const auto& c : cases) {
        agent_->status = c.status;
        agent_->keepAgent = c.keepAgent;
        auto keeper = this->keeper();
        agent_->calls.clear();
        keeper->keepAgentRunning();
        EXPECT_EQ(agent_->calls, c.expected) << c.what;
    }
}

TEST_F(BackgroundKeeperTest, TheWatchStartsAnEndedAgentAgainWhereNothingElseDoes) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        LoginAgent::Status status;
        bool restartedBySystem;
        bool mayStart;
        Calls expected;
    };
    const std::vector<Case> cases{
        {"registered", LoginAgent::Status::enabled, false, true, {"start"}},
        {"switched off", LoginAgent::Status::notRegistered, false, true, {}},
        {"the app is ending", LoginAgent::Status::enabled, false, false, {}},
        {"a service manager restarts it", LoginAgent::Status::enabled, true, true, {}},
    };
    for (const auto& c : cases) {
        agent_->status = c.status;
        agent_->restartedBySystem = c.restartedBySystem;
        auto keeper = this->keeper();
        agent_->calls.clear();
        int asked = 0;
        keeper->watchAgent(10ms, [&] {
            ++asked;
            return c.mayStart;
        });
        if (c.restartedBySystem) {
            // Twenty periods of nothing.
            testing::waitUntil([] { return false; }, 200ms);
            EXPECT_EQ(asked, 0) << c.what;
        } else {
            // Each look starts one where none runs; the agent says whether one does.
            EXPECT_TRUE(testing::waitUntil([&] { return asked >= 3; })) << c.what;
        }
        Calls once = agent_->calls;
        once.erase(std::unique(once.begin(), once.end()), once.end());
        EXPECT_EQ(once, c.expected) << c.what;
    }
}

TEST(BackgroundSectionTest, WhatTheSwitchShows) {
    using Status = BackgroundKeeper::Status;
    using Content = BackgroundSection::Content;
    const QString alsoAtLogin = QStringLiteral("Also starts at login.");
    const QString approve = QStringLiteral(
        "Allow Halven Moor to start when you log in, in your desktop's startup applications settings.");
    const QString lockedOn = QStringLiteral("Can't be turned off while something is locked.");
    struct Case {
        const char* what;
        bool keepAgent;
        Status status;
        std::optional<QString> error;
        bool locked;
        Content expected;
    };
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

} // namespace
} // namespace halvenmoor
