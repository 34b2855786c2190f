#pragma once

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/sessions/SessionViewServices.h"
#include "HalvenmoorCore/model/Session.h"

namespace halvenmoor {

class FirmExitSheet;
class HoldToEndButton;
class NowViewModel;
class SessionRing;
class TextLabel;

// The running session: its block and tier, the ring, what has been blocked,
// the browser warning, and the way out its tier allows.
class ActiveSessionView : public QWidget {
    Q_OBJECT

  public:
    ActiveSessionView(SessionViewServices services, NowViewModel& model, Session session,
                      QWidget* parent = nullptr);

    const Session& session() const { return session_; }
    // The monitor looked again: the ring, the countdown and the blocked list.
    void refresh();

    SessionRing* ring() const { return ring_; }
    HoldToEndButton* holdButton() const { return hold_; }
    TextLabel* countdown() const { return countdown_; }

  private:
    void modelChanged();
    void buildFirmControls();

    SessionViewServices services_;
    NowViewModel& model_;
    Session session_;
    SessionRing* ring_ = nullptr;
    TextLabel* warning_ = nullptr;
    TextLabel* blockedCount_ = nullptr;
    QWidget* blockedChips_ = nullptr;
    QString blockedKey_;
    HoldToEndButton* hold_ = nullptr;
    QWidget* firmControls_ = nullptr;
    TextLabel* countdown_ = nullptr;
    TextLabel* error_ = nullptr;
    QPointer<FirmExitSheet> sheet_;
};

} // namespace halvenmoor
