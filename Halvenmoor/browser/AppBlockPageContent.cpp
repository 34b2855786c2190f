#include "Halvenmoor/browser/AppBlockPageContent.h"

#include <QStringList>

#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/GoalTitles.h"
#include "Halvenmoor/text/Localized.h"
#include "platform/FontMatch.h"

namespace halvenmoor {

AppBlockPageContent::AppBlockPageContent(const QSettings& defaults)
    : fileName_(defaults.fileName()), format_(defaults.format()) {}

AppBlockPageContent::~AppBlockPageContent() = default;

BlockPageContent::Inputs AppBlockPageContent::inputs() {
    if (!defaults_) {
        defaults_ = std::make_unique<QSettings>(fileName_, format_);
    }
    Inputs inputs;
    inputs.arabic = AppLanguage::snapshot() == AppLanguage::Choice::arabic;
    const QVariant reason = defaults_->value(QLatin1String(reasonKey));
    if (reason.isValid()) {
        inputs.reason = reason.toString().toStdString();
    }
    for (const QString& goal : defaults_->value(QLatin1String(goalsKey)).toStringList()) {
        inputs.goals.push_back(goal.toStdString());
    }
    return inputs;
}

BlockPageContent::Texts AppBlockPageContent::texts(bool, const std::vector<OnboardingGoal>& goals) {
    // The lookups read the language snapshot again; should it change in
    // between, the next page's inputs differ and the page is built anew.
    const QString onboarding = QStringLiteral("Onboarding");
    Texts texts;
    texts.heading = localized(QStringLiteral("Blocked by Halven Moor"), {}, onboarding).toStdString();
    texts.opensLabel = localized(QStringLiteral("Opens left today:")).toStdString();
    texts.hint =
        localized(QStringLiteral("Use one from the Halven Moor icon in the menu bar.")).toStdString();
    if (!goals.empty()) {
        texts.goalsLine =
            localized(QStringLiteral("For %@"), {joinedGoalTitles(goals)}, onboarding).toStdString();
    }
    return texts;
}

const std::vector<Verse>& AppBlockPageContent::verses() {
    return Verses::all();
}

const std::vector<OnboardingQuote>& AppBlockPageContent::quotes() {
    return OnboardingQuote::all();
}

std::string AppBlockPageContent::arabicFamily() {
    static const std::string family = matchedFontFamily("ar").value_or("");
    return family;
}

} // namespace halvenmoor
