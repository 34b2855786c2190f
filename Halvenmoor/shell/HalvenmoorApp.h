#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

#include "Halvenmoor/sessions/SessionViewServices.h"
#include "Halvenmoor/settings/SettingsView.h"
#include "Halvenmoor/shell/AppDelegate.h"

namespace halvenmoor {

class AppEnvironment;
class BrowserViewSource;
class MainWindow;
class BlocksView;
class NowView;
class RootGate;
class RootView;
class MenuBarExtra;
class MenuBarPanel;

// The application: owns the delegate and the one service container, and
// makes the app's two scenes, the main window (the root gate) and the
// menu-bar item. The container is made the first time a scene needs it and
// then kept for the life of the application; the menu-bar item exists in
// every mode, so the container exists from launch.
class HalvenmoorApp : public QObject {
    Q_OBJECT

  public:
    // Runs the application until it ends; the process's exit status.
    // Called by the program entry once the instance lock is settled.
    static int main(int& argc, char** argv);
    // What the whole application runs under: its names, staying on with no
    // window open, its look. Once the QApplication is made.
    static void setUpApplication();

    explicit HalvenmoorApp(bool background, QObject* parent = nullptr);
    ~HalvenmoorApp() override;

    AppDelegate& delegate() { return delegate_; }
    AppEnvironment& env();

    // The main window (shown unless in background mode), then the menu-bar item.
    void makeScenes();
    MainWindow* mainWindow() const;

    // The tray panel's quick start over the stored blocks: its block menu
    // follows the store, and "Start" starts a session of the chosen block.
    static void connectQuickStart(MenuBarPanel& panel, AppEnvironment& environment);
    // The sidebar footer of an open settings lock, and its "Lock now".
    void connectSettingsOpen(RootView& root);
    // The guided tour over the root view: its first-run start, its overlay,
    // and the sections it shows.
    void connectTour(RootView& root);
    // The update notice over the root view, while a version is offered.
    void connectUpdateNotice(RootView& root);

  private:
    void makeMainWindow();
    void makeMenuBarExtra();
    BlocksView* makeBlocksView(QWidget* parent);
    QWidget* makeHomeView(RootView& root);
    NowView* makeNowView(QWidget* parent);
    SessionViewServices sessionViewServices();
    // What the settings page is made of; the onboarding's redo row sends
    // `gate` back to the onboarding.
    SettingsServices settingsServices(RootGate* gate);
    // What the browser views of every window show, following the blocker.
    BrowserViewSource& browserViews();

    bool background_;
    AppDelegate delegate_;
    std::unique_ptr<AppEnvironment> env_;
    QPointer<BrowserViewSource> browserViews_;
    QPointer<MainWindow> window_;
    std::unique_ptr<MenuBarExtra> extra_;
};

} // namespace halvenmoor
