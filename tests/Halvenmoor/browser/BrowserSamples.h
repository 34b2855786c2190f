#pragma once

// Browsers and a browser state to show on the screens that picture them.

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/support/Chromium.h"

namespace halvenmoor::testing {

inline const Browser brave{"com.brave.Browser", "Brave"};
inline const Browser vivaldi{"com.vivaldi.Vivaldi", "Vivaldi"};

// Connected and running, connected and not running, refused with its hint,
// not asked yet; browsers that can't be blocked; two closing. Named as
// their desktop entries name them.
inline BrowserViewState mixedBrowsers() {
    using Access = BrowserBlocker::Access;
    namespace named = longNames;
    return BrowserViewState{
        .installed = {named::chrome, named::chromium, named::brave, named::vivaldi},
        .access = {{named::chrome.id, Access::connected},
                   {named::chromium.id, Access::connected},
                   {named::brave.id, Access::denied}},
        .running = {named::chrome.id},
        .unsupported = {named::firefox},
        .notes = {{named::brave.id, localized(QStringLiteral("%@ didn't answer. Try again."),
                                              {QString::fromStdString(named::brave.name)})}},
        .checked = true,
        .closing = {{named::vivaldi, 42, true}, {named::firefox, 17, false}}};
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

// Debian's Chromium, by its desktop entry's name, running in a second copy
// whose long profile folder lacks the extension, or in one copy whose
// extension doesn't see private windows.
inline BrowserBlocker::Closing longProfileClosing(BrowserClosingCopy::Lacks lacks, long long seconds = 30) {
    const bool second = lacks == BrowserClosingCopy::Lacks::extension;
    return {longNames::chromium, seconds, true, {{longNames::profile, lacks}}, second ? 2U : 1U};
}

} // namespace halvenmoor::testing
