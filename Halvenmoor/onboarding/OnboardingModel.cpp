#include "Halvenmoor/onboarding/OnboardingModel.h"

#include <QStringList>

#include "Halvenmoor/text/GoalTitles.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/PullTexts.h"
#include "HalvenmoorCore/model/OnboardingPlan.h"
#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/Presets.h"
#include "HalvenmoorCore/web/WebAddress.h"

namespace halvenmoor {

namespace {

// The given category lists, or the built-in ones when none are given.
PresetDomains listsOr(const PresetDomains& domains) {
    if (domains) {
        return domains;
    }
    return [](PresetID preset) { return Presets::domains(preset); };
}

} // namespace

std::optional<std::string> SettingsOnboardingProgress::answers() const {
    const QVariant value = defaults_.value(QLatin1String(answersKey));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toByteArray().toStdString();
}

std::optional<std::string> SettingsOnboardingProgress::step() const {
    const QVariant value = defaults_.value(QLatin1String(stepKey));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

void SettingsOnboardingProgress::save(const std::string& answers, std::string_view step) {
    defaults_.setValue(QLatin1String(answersKey), QByteArray::fromStdString(answers));
    defaults_.setValue(QLatin1String(stepKey),
                       QString::fromUtf8(step.data(), static_cast<qsizetype>(step.size())));
}

void SettingsOnboardingProgress::clear() {
    defaults_.remove(QLatin1String(answersKey));
    defaults_.remove(QLatin1String(stepKey));
}

OnboardingModel::OnboardingModel(QSettings& defaults, bool isAdmin, QObject* parent)
    : QObject(parent), defaults_(defaults), progress_(defaults), flow_(isAdmin, &progress_) {
    flow_.onChange = [this] { emit changed(); };
}

OnboardingModel::~OnboardingModel() {
    flow_.onChange = {};
    QObject::disconnect(watcher_);
}

void OnboardingModel::editAnswers(const std::function<void(OnboardingAnswers&)>& edit) {
    OnboardingAnswers answers = flow_.answers();
    edit(answers);
    flow_.setAnswers(std::move(answers));
}

std::vector<Block> OnboardingModel::plannedBlocks(const PresetDomains& domains) const {
    const PresetDomains lists = listsOr(domains);
    std::vector<Block> planned;
    for (const OnboardingPull pull : flow_.activePulls()) {
        planned.push_back(block(pull, pullTitle(pull).toStdString(), lists));
    }
    return planned;
}

std::set<std::string> OnboardingModel::starterBlockNames() {
    std::set<std::string> names;
    const QStringList keys{QStringLiteral("Deep Work"), QStringLiteral("No Social"), QStringLiteral("Study"),
                           QStringLiteral("SafeSearch")};
    for (const AppLanguage::Choice language : AppLanguage::allChoices) {
        for (const QString& key : keys) {
            names.insert(localizedFor(language, key).toStdString());
        }
    }
    const BlockNaming naming = [](std::string_view key) {
        return localized(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))).toStdString();
    };
    for (const Block& block : premadeBlocks(naming)) {
        names.insert(block.name);
    }
    names.insert(localized(QStringLiteral("SafeSearch")).toStdString());
    return names;
}

void OnboardingModel::applyPlan(BlocksStore& store, const PresetDomains& domains) const {
    const std::vector<Block> planned = plannedBlocks(domains);
    if (planned.empty()) {
        return;
    }
    const std::set<std::string> names = starterBlockNames();
    const bool plansSafeSearch =
        std::any_of(planned.begin(), planned.end(), [](const Block& block) { return block.safeSearch; });
    const std::vector<Block> current = store.blocks();
    for (const Block& block : current) {
        if (!OnboardingPlan::isUntouchedStarter(block, names, listsOr(domains))) {
            continue;
        }
        if (!block.safeSearch || plansSafeSearch) {
            store.remove(block.id);
        }
    }
    for (const Block& block : OnboardingPlan::missing(planned, store.blocks())) {
        (void)store.save(block, false, true);
    }
}

void OnboardingModel::lockPlannedBlocks(BlocksStore& store, const PresetDomains& domains,
                                        bool anyBrowserConnected, Date now) const {
    const OnboardingAnswers& answers = flow_.answers();
    if (answers.audience == OnboardingAudience::child || !flow_.testStillPasses(anyBrowserConnected) ||
        !answers.lockDays) {
        return;
    }
    const Date end = onboardingLockEnd(now, *answers.lockDays);
    for (Block block : OnboardingPlan::lockable(plannedBlocks(domains), store.blocks())) {
        block.lock = BlockLock::timer(end);
        // A refusal (websites while no browser is connected) leaves it unlocked.
        (void)store.save(block, false, false);
    }
}

void OnboardingModel::saveReasonAndGoals() {
    const OnboardingAnswers& answers = flow_.answers();
    const bool me = answers.audience == OnboardingAudience::me;
    const std::string reason(trimmedWhitespace(answers.reason));
    if (me && !reason.empty()) {
        defaults_.setValue(QLatin1String(reasonKey), QString::fromStdString(reason));
    } else {
        defaults_.remove(QLatin1String(reasonKey));
    }
    const std::vector<OnboardingGoal> goals = flow_.chosenGoals();
    if (me && !goals.empty()) {
        QStringList raw;
        for (const OnboardingGoal goal : goals) {
            raw.append(
                QString::fromUtf8(rawValue(goal).data(), static_cast<qsizetype>(rawValue(goal).size())));
        }
        defaults_.setValue(QLatin1String(goalsKey), raw);
    } else {
        defaults_.remove(QLatin1String(goalsKey));
    }
}

void OnboardingModel::turnOnPlan(const OnboardingPlanServices& services) {
    saveReasonAndGoals();
    if (services.blocks != nullptr) {
        applyPlan(*services.blocks, services.domains);
    }
    if (services.settingsLock != nullptr) {
        SettingsLock value = services.settingsLock->value();
        value.coversBlocks = true;
        services.settingsLock->setValue(std::move(value));
        services.settingsLock->save();
    }
    defaults_.setValue(QLatin1String(guardSettingsKey), true);
    defaults_.setValue(QLatin1String(guardMonitorKey), true);
}

void OnboardingModel::lockWithPassword(const OnboardingPlanServices& services) {
    if (!flow_.passwordIsValid() || flow_.activePulls().empty()) {
        return;
    }
    turnOnPlan(services);
    if (services.settingsLock != nullptr) {
        // Salted and derived; the password itself is never kept.
        services.settingsLock->setLock(BlockLock::password(flow_.password()));
    }
    flow_.setPassword({});
    flow_.setPasswordAgain({});
    flow_.next();
}

void OnboardingModel::continueWithLock(const OnboardingPlanServices& services) {
    turnOnPlan(services);
    if (services.settingsLock != nullptr) {
        services.settingsLock->setOpenUntil(std::nullopt);
    }
    flow_.next();
}

std::optional<std::string> OnboardingModel::demoAddress() const {
    const auto pull = flow_.firstDemoPull();
    if (!pull) {
        return std::nullopt;
    }
    const auto address = demo(*pull);
    if (!address || !WebAddress::read(*address).isWeb()) {
        return std::nullopt;
    }
    return std::string(*address);
}

std::optional<std::string> OnboardingModel::demoHost() const {
    if (!demoAddress()) {
        return std::nullopt;
    }
    return halvenmoor::demoHost(*flow_.firstDemoPull());
}

void OnboardingModel::openDemoSite(const std::string& bundleID, const DemoSiteServices& services) {
    const auto address = demoAddress();
    if (!address || !services.hasApp || !services.hasApp(bundleID)) {
        return;
    }
    flow_.setTesting(true);
    if (!watching_ && services.watchBlockPage) {
        watching_ = true;
        watcher_ = services.watchBlockPage(this, [this] {
            if (flow_.testing()) {
                flow_.setSawBlock(true);
            }
        });
    }
    if (services.open) {
        services.open(bundleID, *address);
    }
}

void OnboardingModel::finish() {
    QObject::disconnect(watcher_);
    flow_.finish();
}

void OnboardingModel::completeOnboarding() {
    finish();
    defaults_.setValue(QLatin1String(redoKey), false);
    defaults_.setValue(QLatin1String(completeKey), true);
}

} // namespace halvenmoor
