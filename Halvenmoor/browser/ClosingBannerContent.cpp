#include "Halvenmoor/browser/ClosingBannerContent.h"

#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

std::optional<ClosingBannerContent> ClosingBannerContent::of(const BrowserViewState& state) {
    const BrowserBlocker::Closing* soonest = nullptr;
    for (const auto& closing : state.closing) {
        if (soonest == nullptr || closing.seconds < soonest->seconds) {
            soonest = &closing;
        }
    }
    if (soonest == nullptr) {
        return std::nullopt;
    }
    ClosingBannerContent content;
    content.browser = soonest->browser;
    content.seconds = soonest->seconds;
    content.headline = localized(QStringLiteral("%@ closes in %lld seconds"),
                                 {QString::fromStdString(soonest->browser.name), soonest->seconds});
    content.detail = browserClosingDetail(*soonest);
    // The fix its copies call for, as its row offers it; a browser refused
    // before gets Connect here.
    const auto title = soonest->canConnect ? browserFixTitle(soonest->account().fix()) : std::nullopt;
    if (title) {
        content.button = BrowserConnectButton{
            state.connecting == soonest->browser.id ? localized(QStringLiteral("Asking…")) : *title,
            !state.connecting.has_value()};
    }
    return content;
}

} // namespace halvenmoor
