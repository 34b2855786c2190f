#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace halvenmoor {

// Tells when the user leaves the window a widget sits in: the window stops
// being the active one, the application stops being active, or the window
// system stops showing the window (a change of virtual desktop, where it
// reports one). The sheets use it to empty what was typed so far. A widget
// that is in no shown window tells nothing.
class LeaveWatcher : public QObject {
    Q_OBJECT

  public:
    explicit LeaveWatcher(QWidget* watched);

  signals:
    // Once for each such notice; one user action may give several.
    void left();

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    void follow();
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<QWidget> watched_;
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
};

} // namespace halvenmoor
