#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>

namespace halvenmoor {

// The show-window notification "com.halvenmoor.app.showWindow": a D-Bus
// signal without arguments on the user's session bus (interface
// "com.halvenmoor.app", member "showWindow"). A second launch posts it; the
// running instance brings its main window forward. Without a session bus
// nothing is posted and nothing is heard.
class ShowWindowSignal : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* name = "com.halvenmoor.app.showWindow";
    static constexpr const char* path = "/com/halvenmoor/app";
    static constexpr const char* interface = "com.halvenmoor.app";
    static constexpr const char* member = "showWindow";

    // Sends the signal once; false when there is no bus or sending failed.
    static bool post(QDBusConnection connection = QDBusConnection::sessionBus());

    // Returns once the bus has taken every message posted before on this
    // connection, so a process may exit right after posting.
    static void flush(QDBusConnection connection = QDBusConnection::sessionBus());

    // Listens on the bus for as long as this object lives; `onSignal` runs on
    // the thread of this object for each arrival. listening() is false when
    // there is no bus.
    explicit ShowWindowSignal(std::function<void()> onSignal,
                              QDBusConnection connection = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
    ~ShowWindowSignal() override;

    bool listening() const { return listening_; }

  private slots:
    void arrived();

  private:
    std::function<void()> onSignal_;
    QDBusConnection connection_;
    bool listening_ = false;
};

} // namespace halvenmoor
