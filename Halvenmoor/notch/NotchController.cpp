#include "Halvenmoor/notch/NotchController.h"

#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPolygon>
#include <QRegion>
#include <QScreen>

#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/notch/NotchSettings.h"

namespace halvenmoor {

// ---- Window ----------------------------------------------------------------------------------

NotchWindow::NotchWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(QStringLiteral("Halven Moor"));
    setFixedSize(static_cast<int>(NotchPlacement::panelWidth), static_cast<int>(NotchPlacement::panelHeight));
    composited_ = desktopComposites();
    applyMask();
}

bool NotchWindow::desktopComposites() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return true;
    }
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(0);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr);
    if (atom == nullptr) {
        return false;
    }
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void NotchWindow::setComposited(bool composited) {
    if (composited_ != composited) {
        composited_ = composited;
        applyMask();
    }
}

void NotchWindow::setWanted(bool wanted) {
    wanted_ = wanted;
    applyVisibility();
}

void NotchWindow::applyVisibility() {
    const bool drawn =
        view_ && (!islandSize_.isEmpty() || !view_->extent().isEmpty() || view_->isAnimating());
    const bool show = wanted_ && drawn;
    if (show != isVisible()) {
        setVisible(show);
    }
}

void NotchWindow::setView(NotchView* view) {
    delete view_;
    view_ = view;
    if (view_) {
        view_->setParent(this);
        view_->setGeometry(rect());
        view_->show();
        connect(view_, &NotchView::extentChanged, this, &NotchWindow::applyMask);
        connect(view_, &NotchView::outlineChanged, this, [this] {
            if (!composited_) {
                applyMask();
            }
        });
    }
    applyMask();
}

void NotchWindow::setIslandSize(QSizeF size) {
    islandSize_ = size;
    applyMask();
}

QRectF NotchWindow::liveRect() const {
    return NotchPlacement::liveRect(QSizeF(size()), islandSize_);
}

void NotchWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_) {
        view_->setGeometry(rect());
    }
    applyMask();
}

void NotchWindow::applyMask() {
    QRegion region;
    if (view_ && !composited_) {
        // Cut to the outline as drawn, frame by frame while it moves.
        region = QRegion(view_->drawnOutline().toFillPolygon().toPolygon(), Qt::WindingFill);
    } else {
        // While the island shrinks it keeps the room it set off from.
        const QSizeF shown = view_ ? islandSize_.expandedTo(view_->extent()) : islandSize_;
        region = QRegion(NotchPlacement::liveRect(QSizeF(size()), shown).toAlignedRect());
    }
    // An empty region would lift the mask; such a window is hidden anyway.
    if (!region.isEmpty() && region != mask()) {
        setMask(region);
    }
    applyVisibility();
}

// ---- Controller ------------------------------------------------------------------------------

NotchController::NotchController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    again_.setSingleShot(true);
    again_.setInterval(0);
    connect(&again_, &QTimer::timeout, this, &NotchController::update);
}

NotchController::~NotchController() {
    delete window_;
}

bool NotchController::canPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::vector<NotchScreen> NotchController::desktopScreens() {
    std::vector<NotchScreen> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&screens](const QScreen* screen) {
        screens.push_back(NotchScreen{QRectF(screen->geometry()), QRectF(screen->availableGeometry()), 0,
                                      std::nullopt, std::nullopt});
    };
    if (primary != nullptr) {
        add(primary);
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            add(screen);
        }
    }
    return screens;
}

void NotchController::start() {
    auto later = [this] { again_.start(); };
    connect(services_.view.settings, &NotchSettings::changed, this, later);
    connect(services_.view.model, &NotchModel::pulseChanged, this, later);
    if (services_.view.follow) {
        services_.view.follow(this, later);
    }
    followScreens();
    connect(qApp, &QGuiApplication::screenAdded, this, [this, later](QScreen*) {
        followScreens();
        later();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, later);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, later);
    again_.start();
}

void NotchController::scheduleUpdate() {
    again_.start();
}

void NotchController::followScreens() {
    for (QScreen* screen : QGuiApplication::screens()) {
        // Once for each screen, however often this runs.
        disconnect(screen, nullptr, this, nullptr);
        connect(screen, &QScreen::geometryChanged, this, &NotchController::scheduleUpdate);
        connect(screen, &QScreen::availableGeometryChanged, this, &NotchController::scheduleUpdate);
    }
}

bool NotchController::allowDrawn() const {
    if (services_.view.settings->onAnyDisplay()) {
        return true;
    }
    if (services_.view.closing && !services_.view.closing().empty()) {
        return true;
    }
    const auto& pulse = services_.view.model->pulse();
    if (pulse && pulse->is<NotchPulse::Offer>()) {
        return true;
    }
    return services_.hasSomethingToShow && services_.hasSomethingToShow();
}

void NotchController::update() {
    if (!services_.view.settings->enabled() || !canPlaceWindows()) {
        hide();
        return;
    }
    const std::vector<NotchScreen> screens = services_.screens ? services_.screens() : desktopScreens();
    const auto located = NotchPlacement::locate(screens, allowDrawn());
    if (!located) {
        hide();
        return;
    }
    const auto& [index, geometry] = *located;
    if (!window_) {
        window_ = new NotchWindow;
    }
    const QRect frame = NotchPlacement::panelFrame(screens[index].frame).toRect();
    if (window_->geometry() != frame) {
        window_->setGeometry(frame);
    }
    if (!geometry_ || *geometry_ != geometry || !window_->view()) {
        geometry_ = geometry;
        // Asked of the X server only now and then: the island follows its
        // inputs every second.
        window_->setComposited(NotchWindow::desktopComposites());
        QPointer<NotchWindow> window = window_;
        window_->setView(new NotchView(
            geometry, services_.view,
            [window](QSizeF size) {
                if (window) {
                    window->setIslandSize(size);
                }
            },
            window_));
    }
    window_->setWanted(true);
}

void NotchController::hide() {
    if (window_) {
        window_->setWanted(false);
        window_->hide();
        window_->deleteLater();
    }
    window_ = nullptr;
    geometry_.reset();
}

} // namespace halvenmoor
