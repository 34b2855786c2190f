#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QPointer>
#include <QSettings>
#include <QWidget>

#include "Halvenmoor/shell/AppSection.h"
#include "Halvenmoor/shell/RootNavigation.h"
#include "Halvenmoor/shell/TourStartTask.h"
#include "Halvenmoor/tour/TourStep.h"
#include "HalvenmoorCore/support/Date.h"

class QShortcut;
class QStackedWidget;
class QVBoxLayout;

namespace halvenmoor {

class SettingsOpenFoot;
class SidebarRow;

// The main window's content once onboarding is complete: a sidebar of the
// six sections on the leading side, a hairline, and the selected section's
// screen; over them the update notice and the tour overlay.
//
// The screens, the closing banner, the update notice and the tour overlay
// belong to other parts of the app and are handed in; a section without a
// screen shows its title alone.
class RootView : public QWidget {
    Q_OBJECT

  public:
    // The sidebar's width with its hairline, as the tour overlay needs it.
    static constexpr int sidebarWidth = 220;
    static constexpr int sidebarWidthWithDivider = 221;

    explicit RootView(QSettings& defaults, QWidget* parent = nullptr);

    RootNavigation& navigation() { return navigation_; }
    AppSection selection() const { return navigation_.selection(); }

    // The screen of a section (the view takes it); null restores the title page.
    void setSectionScreen(AppSection section, QWidget* screen);
    QWidget* sectionScreen(AppSection section) const;
    QWidget* currentScreen() const;

    // The banner of browsers about to be closed, shown above every screen
    // while `closing` is true.
    void setClosingBanner(QWidget* banner);
    void setBrowsersClosing(bool closing);

    // The update notice for the offered version (the view takes it); null
    // when none is offered. Shown only while no tour step shows.
    void setUpdateNotice(QWidget* notice);
    QWidget* updateNotice() const { return notice_; }

    // Makes the tour's overlay for the first step and the sidebar's width;
    // the overlay follows the later steps itself and leaves when the tour ends.
    using TourOverlayFactory = std::function<QWidget*(TourStep step, int sidebarWidth, QWidget* parent)>;
    void setTourOverlayFactory(TourOverlayFactory factory) { overlayFactory_ = std::move(factory); }
    // The tour's step changed (none: the tour isn't showing).
    void setTourStep(std::optional<TourStep> step);
    QWidget* tourOverlay() const { return overlay_; }
    // The first-run tour start, run each time the view is shown.
    void setTourHooks(TourHooks hooks);
    TourStartTask* tourStartTask() const { return tourStart_; }

    // The settings lock's open window for the sidebar's footer.
    void setSettingsOpen(bool lockIsSet, std::optional<Date> openUntil, Date now);
    SettingsOpenFoot* settingsOpenFoot() const { return foot_; }

    SidebarRow* sidebarRow(AppSection section) const;
    QWidget* sidebar() const { return sidebar_; }
    // The sidebar, hairline and detail together (disabled while the tour shows).
    QWidget* content() const { return content_; }
    bool shortcutsEnabled() const;

  signals:
    // "Lock now" in the sidebar's footer.
    void lockNowRequested();

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void buildSidebar(QVBoxLayout* column);
    void showSelection(AppSection section);
    void followTour();
    void placeOverlays();
    QRect noticeGeometry() const;
    void slideNotice(QWidget* notice, bool in);
    void retitle();

    QSettings& defaults_;
    RootNavigation navigation_;
    QWidget* content_ = nullptr;
    QWidget* sidebar_ = nullptr;
    SettingsOpenFoot* foot_ = nullptr;
    std::array<SidebarRow*, 6> rows_{};
    std::array<QShortcut*, 6> shortcuts_{};
    std::array<QWidget*, 6> screens_{};
    QStackedWidget* stack_ = nullptr;
    QWidget* bannerHolder_ = nullptr;
    QVBoxLayout* bannerLayout_ = nullptr;
    QPointer<QWidget> banner_;
    bool closing_ = false;
    QPointer<QWidget> notice_;
    QPointer<QWidget> overlay_;
    TourOverlayFactory overlayFactory_;
    TourStartTask* tourStart_ = nullptr;
};

} // namespace halvenmoor
