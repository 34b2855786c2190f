#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Halvenmoor/notch/NotchPlacement.h"
#include "Halvenmoor/notch/NotchView.h"

namespace halvenmoor {

// The island's window: frameless, above other windows, never activated and
// never in the taskbar, always 640 × 320 and drawn dark. It is cut to the
// island (an X11 shape cuts what is drawn and the clicks alike): where the
// desktop blends translucent windows, to the island widened by 12 on each
// side, which take its clicks; where it doesn't, and anything left
// transparent would show black, to the island's outline as drawn in each
// frame. It is shown only while there is an island to draw, so no empty
// window waits at the top of the screen for clicks.
class NotchWindow : public QWidget {
    Q_OBJECT

  public:
    explicit NotchWindow(QWidget* parent = nullptr);

    NotchView* view() const { return view_; }
    // Hosts a new island view, dropping the one before.
    void setView(NotchView* view);
    // The island's size as the view last reported it.
    void setIslandSize(QSizeF size);
    QSizeF islandSize() const { return islandSize_; }
    // The part of the window that takes clicks; empty: none does.
    QRectF liveRect() const;
    // Whether the window is to show when it has an island to draw.
    void setWanted(bool wanted);
    bool wanted() const { return wanted_; }
    // Whether the desktop blends translucent windows; read from the desktop
    // on every update, set by tests.
    void setComposited(bool composited);
    bool composited() const { return composited_; }
    // Whether the desktop's compositing manager runs (always true off X11,
    // where nothing else draws the window's transparent parts black).
    static bool desktopComposites();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void applyMask();
    void applyVisibility();

    QPointer<NotchView> view_;
    QSizeF islandSize_;
    bool wanted_ = false;
    bool composited_ = true;
};

// Decides whether the island shows and on which screen, and keeps its window
// there: again on every change of the notch switches, of the screens, or of
// what can make a drawn notch worth showing.
class NotchController : public QObject {
    Q_OBJECT

  public:
    struct Services {
        NotchViewServices view;
        // Whether a drawn notch has something to show besides a closing
        // browser: an offer pulse or a running timed open.
        std::function<bool()> hasSomethingToShow;
        // The screens, the primary first; none: the desktop's.
        std::function<std::vector<NotchScreen>()> screens;
    };

    explicit NotchController(Services services, QObject* parent = nullptr);
    ~NotchController() override;

    // Starts following the switches, the screens and the island's inputs,
    // and places the island for the first time at the next turn of the loop.
    void start();
    // Decides and applies visibility, screen, frame and the island view.
    void update();
    void hide();

    NotchWindow* window() const { return window_; }
    const std::optional<NotchGeometry>& geometry() const { return geometry_; }
    // A desktop that lets no client place a window (Wayland) never shows
    // the island.
    static bool canPlaceWindows();
    // The desktop's screens as the placement sees them, the primary first.
    static std::vector<NotchScreen> desktopScreens();

  private slots:
    void scheduleUpdate();

  private:
    void followScreens();
    bool allowDrawn() const;

    Services services_;
    QPointer<NotchWindow> window_;
    std::optional<NotchGeometry> geometry_;
    QTimer again_; // folds a burst of changes into one update
};

} // namespace halvenmoor
