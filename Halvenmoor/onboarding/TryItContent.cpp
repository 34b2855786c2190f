#include "Halvenmoor/onboarding/TryItContent.h"

namespace halvenmoor {

TryItContent TryItContent::of(const OnboardingFlow& flow, TryItBrowser browser,
                              const std::optional<std::string>& demoHost) {
    TryItContent content;
    const bool connected = browser == TryItBrowser::ready;
    const OnboardingAnswers& answers = flow.answers();
    if (flow.sawBlock() && browser != TryItBrowser::privateWindowsHidden) {
        content.title = QStringLiteral("It works.");
        content.seal = true;
        return content;
    }
    if (connected && demoHost) {
        content.title = QStringLiteral("Now on your Mac.");
    } else if (connected) {
        content.title = QStringLiteral("Your plan is on.");
    } else if (browser == TryItBrowser::privateWindowsHidden) {
        // Before any lock starts: a lock closes a browser whose private
        // windows its extension can't see.
        content.title = QStringLiteral("Allow private windows too");
        content.detail =
            QStringLiteral("Press Allow in Incognito beside your browser and switch it on in the "
                           "page that opens. Until then, a lock closes your browser.");
    } else {
        content.title = QStringLiteral("Connect your browser");
        content.detail = QStringLiteral("Your Mac will ask if Halven Moor may control it. Choose Allow.");
    }
    content.noBrowserNote = browser == TryItBrowser::none;
    content.whileLockedNote = answers.audience == OnboardingAudience::child || answers.lockDays.has_value();
    content.skipNote = answers.audience == OnboardingAudience::me && answers.lockDays.has_value() &&
                       !flow.testStillPasses(connected);
    if (connected && demoHost && !demoHost->empty()) {
        content.openHost = QString::fromStdString(*demoHost);
    }
    return content;
}

} // namespace halvenmoor
