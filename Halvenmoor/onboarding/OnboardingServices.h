#pragma once

#include <functional>
#include <optional>

#include <QPixmap>
#include <QSettings>
#include <QWidget>

#include "Halvenmoor/onboarding/OnboardingModel.h"
#include "Halvenmoor/onboarding/OnboardingShieldText.h"
#include "Halvenmoor/onboarding/TryItContent.h"
#include "platform/browser/BrowserDiscovery.h"

namespace halvenmoor {

// What the onboarding window asks of the rest of the app; the shell fills
// it in. Every function may be left empty: the part that needs it is left out.
struct OnboardingServices {
    QSettings* defaults = nullptr; // the app's user defaults
    bool isAdmin = false;          // worked out once, when the flow is made
    OnboardingPlanServices plan;
    DemoSiteServices demoSite;

    // The first installed browser, in the blocker's order, that runs and is
    // connected in every copy, private windows too: the one a lock leaves
    // open, so the only one the plan's lock may start with.
    std::function<std::optional<Browser>()> connectedBrowser;
    // How far the user's browsers are from being ready for a lock, as their
    // rows show it. None: ready when connectedBrowser gives one, else none.
    std::function<TryItBrowser()> browserReadiness;
    // Calls `changed` whenever the browsers or their connections change, for
    // as long as `receiver` lives.
    std::function<void(QObject* receiver, std::function<void()> changed)> onBrowsersChanged;
    // The same for the settings lock.
    std::function<void(QObject* receiver, std::function<void()> changed)> onSettingsLockChanged;
    // The list of browsers with their Connect buttons.
    std::function<QWidget*()> makeBrowserRows;
    // A block's icon tile of a side, and a block art's picture.
    std::function<QWidget*(const QString& icon, int side)> makeBlockIcon;
    std::function<QPixmap(const QString& icon, qreal devicePixelRatio)> blockArt;
    // Opens the desktop's settings of user accounts.
    std::function<void()> openUsersAndGroups;
    // What the shield step asks of the background keeper.
    OnboardingShieldServices shield;
};

} // namespace halvenmoor
