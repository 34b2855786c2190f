#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

namespace halvenmoor {

class PlainButton;

// A short line, "Needs Wi-Fi and Location on", that opens a small popup
// explaining how place locks behave.
class LocationNotes : public QWidget {
    Q_OBJECT

  public:
    explicit LocationNotes(QWidget* parent = nullptr);

    bool showing() const { return popup_ != nullptr && popup_->isVisible(); }
    void open();
    QWidget* popup() const { return popup_; }

  private:
    PlainButton* button_;
    QPointer<QFrame> popup_;
};

} // namespace halvenmoor
