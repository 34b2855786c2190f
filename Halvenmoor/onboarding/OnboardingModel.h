#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QSettings>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/OnboardingFlow.h"
#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/stores/SettingsLockStore.h"

namespace halvenmoor {

// The flow's progress in the user defaults: "onboardingAnswersV2" (the
// answers' JSON) and "onboardingStepV2" (the step's name).
class SettingsOnboardingProgress : public OnboardingProgress {
  public:
    static constexpr const char* answersKey = "onboardingAnswersV2";
    static constexpr const char* stepKey = "onboardingStepV2";

    explicit SettingsOnboardingProgress(QSettings& defaults) : defaults_(defaults) {}
    std::optional<std::string> answers() const override;
    std::optional<std::string> step() const override;
    void save(const std::string& answers, std::string_view step) override;
    void clear() override;

  private:
    QSettings& defaults_;
};

// What the try-it step needs to open the sample site in a browser and hear
// that the block page was served.
struct DemoSiteServices {
    // Whether an app with this identifier is installed.
    std::function<bool(const std::string& bundleID)> hasApp;
    // Opens the address with that app.
    std::function<void(const std::string& bundleID, const std::string& address)> open;
    // Calls `served` on the main thread each time the block page is served,
    // for as long as `receiver` lives or the connection isn't broken.
    std::function<QMetaObject::Connection(QObject* receiver, std::function<void()> served)> watchBlockPage;
};

// What turning the plan on writes to: the real stores, the preset lists the
// blocks are made from and the clock a lock starts from.
struct OnboardingPlanServices {
    BlocksStore* blocks = nullptr;
    SettingsLockStore* settingsLock = nullptr;
    PresetDomains domains; // none: the built-in lists (so for every call taking lists)
    std::function<Date()> now;
};

// The onboarding window's model: the flow (answers, step, flags) kept in the
// user defaults, and what the end of the flow sets up from it. Main thread.
class OnboardingModel : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* reasonKey = "onboardingReason";
    static constexpr const char* goalsKey = "onboardingGoals";
    static constexpr const char* completeKey = "onboardingComplete";
    static constexpr const char* redoKey = "onboardingRedo";
    static constexpr const char* guardSettingsKey = "guardSystemSettings";
    static constexpr const char* guardMonitorKey = "guardActivityMonitor";

    OnboardingModel(QSettings& defaults, bool isAdmin, QObject* parent = nullptr);
    ~OnboardingModel() override;

    OnboardingFlow& flow() { return flow_; }
    const OnboardingFlow& flow() const { return flow_; }
    const OnboardingAnswers& answers() const { return flow_.answers(); }
    OnboardingStep step() const { return flow_.step(); }
    // Changes the answers through `edit` and saves them.
    void editAnswers(const std::function<void(OnboardingAnswers&)>& edit);

    // ---- The plan ----
    // A new block for each active pull, named with its title in the app's
    // language; new identifiers on every call.
    std::vector<Block> plannedBlocks(const PresetDomains& domains) const;
    // The names an unedited pre-made block may carry, in either language.
    static std::set<std::string> starterBlockNames();
    // Replaces untouched pre-made blocks by the planned ones that are missing.
    void applyPlan(BlocksStore& blocks, const PresetDomains& domains) const;
    // The timer lock of the chosen days on the planned blocks that are on and
    // unlocked, once the test passed; not on the child path.
    void lockPlannedBlocks(BlocksStore& blocks, const PresetDomains& domains, bool anyBrowserConnected,
                           Date now) const;
    // "onboardingReason" and "onboardingGoals" for the block page.
    void saveReasonAndGoals();
    // The child path's plan: reason and goals removed, the blocks, the
    // settings lock covering them and the two guard switches.
    void turnOnPlan(const OnboardingPlanServices& services);
    // "Lock it": the plan, then the settings lock as a password lock of the
    // typed password; the password fields are emptied. Nothing unless the
    // password is valid and some pull is active.
    void lockWithPassword(const OnboardingPlanServices& services);
    // "Continue" with a settings lock already set: the plan, and the
    // settings locked again at once.
    void continueWithLock(const OnboardingPlanServices& services);

    // ---- The try-it test ----
    // Opens the first active pull's sample address in the browser with this
    // identifier and starts listening for the block page (once).
    void openDemoSite(const std::string& bundleID, const DemoSiteServices& services);
    // The sample address to open, if any.
    std::optional<std::string> demoAddress() const;
    // The host of the sample address without "www.", if any.
    std::optional<std::string> demoHost() const;

    // Ends the flow's persistence: the block-page watcher, the password
    // fields and the stored progress.
    void finish();
    // finish(), then "onboardingRedo" false and "onboardingComplete" true.
    void completeOnboarding();

  signals:
    // Something the views show changed.
    void changed();

  private:
    QSettings& defaults_;
    SettingsOnboardingProgress progress_;
    OnboardingFlow flow_;
    QMetaObject::Connection watcher_;
    bool watching_ = false;
};

} // namespace halvenmoor
