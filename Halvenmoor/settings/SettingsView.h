#pragma once

#include <functional>

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "Halvenmoor/settings/SettingsRows.h"

class QSettings;
class QStackedLayout;

namespace halvenmoor {

class LockQuestions;

// What the settings page is made of. Each section of another part of the app
// comes as a maker, called each time the page is built; a maker left empty
// (a part not built yet) takes no place on the page.
struct SettingsServices {
    using Maker = std::function<QWidget*(QWidget* parent)>;

    QSettings* defaults = nullptr; // the user defaults the page's own rows bind
    // Whether the settings lock holds now and the settings are not open;
    // none: it never does.
    const LockQuestions* locks = nullptr;
    // Calls `changed` whenever the settings lock or its open window changes,
    // while `context` lives.
    std::function<void(QObject* context, std::function<void()> changed)> followLock{};
    Maker lockedView;  // shown instead of the page while the lock holds
    Maker browserRows; // the per-browser rows of the "Browsers" group
    LocationServices location;
    Maker settingsLock;   // the settings lock's section
    Maker lockGuard;      // the lock guard's switches
    Maker background;     // keeping blocking on when the app is closed
    Maker claude;         // connecting the AI client
    Maker notch;          // the notch overlay's switches
    Maker onboardingRedo; // going through the onboarding again
    Maker tour;           // taking the tour again
    Maker updates;        // "About": the version and updates
    Maker uninstall;      // removing the app
};

// The settings page: one scrolling column that gathers the options of every
// part of the app in a fixed order, from the language to uninstalling. While
// the settings lock holds, the locked view is the whole page and none of the
// sections exists; the page looks again whenever the lock or its open window
// changes, and each second while shown, since an open window ends with time.
// The page is built again when the language changes.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int columnWidth = 720;

    explicit SettingsView(SettingsServices services, QWidget* parent = nullptr);

    bool showsLocked() const { return locked_ != nullptr; }
    QWidget* lockedView() const { return locked_; }
    // The column of the page's elements, top to bottom; null while locked.
    QWidget* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Shows the page or the locked view, as the lock stands now.
    void refresh();

  private:
    void buildPage();
    void rebuild();

    SettingsServices services_;
    QStackedLayout* stack_;
    QPointer<QWidget> locked_;
    QPointer<QScrollArea> scroll_;
    QPointer<QWidget> column_;
};

} // namespace halvenmoor
