#include "Halvenmoor/shell/MenuBarExtra.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor {

MenuBarExtra::MenuBarExtra(QObject* parent) : QObject(parent), panel_(new MenuBarPanel(nullptr)) {
    panel_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    panel_->setLayoutDirection(QGuiApplication::layoutDirection());
    connect(panel_, &MenuBarPanel::openMainWindowRequested, this, [this] {
        panel_->hide();
        emit openMainWindowRequested();
    });
    // The panel is a window of its own: it follows the app's direction itself.
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, panel_, [this](AppLanguage::Choice choice) {
        panel_->setLayoutDirection(choice == AppLanguage::Choice::arabic ? Qt::RightToLeft : Qt::LeftToRight);
        labelShown_ = false;
        showLabel();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
                togglePanel();
            }
        });
    }
    showLabel();
    if (tray_ != nullptr) {
        tray_->show();
    }
}

MenuBarExtra::~MenuBarExtra() {
    delete panel_;
}

void MenuBarExtra::setLabelInput(const MenuBarLabelInput& input) {
    MenuBarLabelContent label = menuBarLabel(input);
    if (labelShown_ && label == label_) {
        return;
    }
    label_ = std::move(label);
    labelShown_ = false;
    showLabel();
}

void MenuBarExtra::showLabel() {
    if (labelShown_) {
        return;
    }
    labelShown_ = true;
    if (tray_ == nullptr) {
        return;
    }
    tray_->setIcon(menuBarIcon(label_));
    tray_->setToolTip(menuBarToolTip(label_));
}

void MenuBarExtra::togglePanel() {
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    const QRect item = tray_ != nullptr ? tray_->geometry() : QRect();
    showPanel(item.isValid() ? item.bottomLeft() : QCursor::pos());
}

void MenuBarExtra::showPanel(const QPoint& anchor) {
    panel_->show();
    // Measured once shown, when the layout holds the panel's present content.
    panel_->fitToContent();
    const QSize size = panel_->size();
    QPoint origin = anchor;
    if (const QScreen* screen = QGuiApplication::screenAt(anchor)) {
        const QRect area = screen->availableGeometry();
        // Under the item when there is room, else above it; always on the screen.
        if (origin.y() + size.height() > area.bottom()) {
            origin.setY(anchor.y() - size.height());
        }
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    panel_->move(origin);
    panel_->raise();
    panel_->activateWindow();
}

} // namespace halvenmoor
