#pragma once

// Browsers and a browser state to show on the screens that picture them.

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/support/Chromium.h"

namespace halvenmoor::testing {

inline const Browser brave{"com.brave.Browser", "Brave"};
inline const Browser vivaldi{"com.vivaldi.Vivaldi", "Vivaldi"};

// Connected and running, connected and not running, refused with its hint,
// not asked yet; browsers that can't be blocked; two closing.
inline BrowserViewState mixedBrowsers() {
    using Access = BrowserBlocker::Access;
    return BrowserViewState{.installed = {chrome, chromium, brave, vivaldi},
                            .access = {{chrome.id, Access::connected},
                                       {chromium.id, Access::connected},
                                       {brave.id, Access::denied}},
                            .running = {chrome.id},
                            .unsupported = {firefox},
                            .notes = {{brave.id, localized(QStringLiteral("%@ didn't answer. Try again."),
                                                           {QStringLiteral("Brave")})}},
                            .checked = true,
                            .closing = {{vivaldi, 42, true}, {firefox, 17, false}}};
}

// Gives `source` the state anew after each change of language, as the
// source that follows the blocker does, so that its notes read in the new
// language.
inline void followLanguage(BrowserViewSource& source, std::function<BrowserViewState()> state) {
    QObject::connect(&AppLanguage::shared(), &AppLanguage::currentChanged, &source,
                     [&source, state = std::move(state)] { source.setState(state()); });
}

// Chromium connected in its one copy, but not allowed in private windows,
// while websites are locked.
inline BrowserBlocker::Closing privateWindowsHidden(long long seconds = 30) {
    return {chromium,
            seconds,
            true,
            {{"/home/sam/.config/chromium", BrowserClosingCopy::Lacks::privateWindows}},
            1};
}

// Chromium running in two copies: the user's own, read, and one started
// with a profile folder of its own that has no extension.
inline BrowserBlocker::Closing secondCopyUnconnected(long long seconds = 30) {
    return {chromium, seconds, true, {{"/tmp/chromium-work", BrowserClosingCopy::Lacks::extension}}, 2};
}

// Chromium running in two copies: the user's own, read, and one whose
// profile folder others may write to, so the bridge's manifest wasn't
// written there.
inline BrowserBlocker::Closing folderLeftAlone(long long seconds = 30) {
    using Failure = NativeHostInstaller::Result::Failure;
    return {chromium,
            seconds,
            true,
            {{"/srv/shared/chromium-work", BrowserClosingCopy::Lacks::folder,
              Failure{Failure::Kind::profile, "/srv/shared/chromium-work", "Operation not permitted",
                      Failure::Refusal::othersCanWrite}}},
            2};
}

// Google Chrome running in two copies: the user's own, read, and one with a
// profile folder of its own whose extension doesn't see private windows.
inline BrowserBlocker::Closing secondCopyHidesPrivateWindows(long long seconds = 30) {
    return {
        chrome, seconds, true, {{"/home/sam/work-profile", BrowserClosingCopy::Lacks::privateWindows}}, 2};
}

} // namespace halvenmoor::testing
