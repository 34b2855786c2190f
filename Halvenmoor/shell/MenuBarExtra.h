#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include "Halvenmoor/shell/MenuBarLabel.h"

namespace halvenmoor {

class MenuBarPanel;

// The app's item in the desktop's tray for as long as it runs: its picture
// and tooltip show the most urgent countdown or the logo, and clicking it
// opens the panel under it. Where the desktop has no tray there is no item,
// and the app works all the same.
class MenuBarExtra : public QObject {
    Q_OBJECT

  public:
    explicit MenuBarExtra(QObject* parent = nullptr);
    ~MenuBarExtra() override;

    MenuBarPanel* panel() const { return panel_; }
    // Null where the desktop has no tray.
    QSystemTrayIcon* trayIcon() const { return tray_; }

    // What the label reads changed (the closing list, the monitor's state
    // and clock, the open passes); the picture is redrawn only when the
    // label changed.
    void setLabelInput(const MenuBarLabelInput& input);
    const MenuBarLabelContent& label() const { return label_; }

    // Opens the panel at a point of the screen (under the tray item), or
    // closes it when it is open.
    void togglePanel();
    void showPanel(const QPoint& anchor);

  signals:
    // "Open Halven Moor" in the panel.
    void openMainWindowRequested();

  private:
    void showLabel();

    MenuBarLabelContent label_;
    bool labelShown_ = false;
    MenuBarPanel* panel_;
    QSystemTrayIcon* tray_ = nullptr;
};

} // namespace halvenmoor
