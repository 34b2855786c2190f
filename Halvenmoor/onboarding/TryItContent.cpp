#include "Halvenmoor/onboarding/TryItContent.h"

namespace halvenmoor {

TryItContent TryItContent::of(const OnboardingFlow& flow, bool connected,
                              const std::optional<std::string>& demoHost) {
    TryItContent content;
    const OnboardingAnswers& answers = flow.answers();
    if (flow.sawBlock()) {
        content.title = QStringLiteral("It works.");
        content.seal = true;
        return content;
    }
    if (connected && demoHost) {
        content.title = QStringLiteral("Now on your Mac.");
    } else if (connected) {
        content.title = QStringLiteral("Your plan is on.");
    } else {
        content.title = QStringLiteral("Connect your browser");
        content.detail = QStringLiteral("Your Mac will ask if Halven Moor may control it. Choose Allow.");
    }
    content.noBrowserNote = !connected;
    content.whileLockedNote = answers.audience == OnboardingAudience::child || answers.lockDays.has_value();
    content.skipNote = answers.audience == OnboardingAudience::me && answers.lockDays.has_value() &&
                       !flow.testPassed(connected);
    if (connected && demoHost && !demoHost->empty()) {
        content.openHost = QString::fromStdString(*demoHost);
    }
    return content;
}

} // namespace halvenmoor
