#pragma once

#include <QDialog>

#include "Halvenmoor/sessions/SessionViewServices.h"
#include "HalvenmoorCore/model/ChallengeSpec.h"

namespace halvenmoor {

class NowViewModel;
class TextLabel;

// The sheet that ends a firm session early by typing its text by hand: a
// wrong key or leaving the window starts the typing over, the whole text
// ends the session at once. Closing it lets the wait run; "Stay in session"
// withdraws the end.
class FirmExitSheet : public QDialog {
    Q_OBJECT

  public:
    FirmExitSheet(const SessionViewServices& services, NowViewModel& model, const ChallengeSpec& spec,
                  QWidget* parent = nullptr);

    QString counterText() const;
    bool isFlashing() const { return flash_; }

  private:
    void typedChanged(const QString& typed);
    void refreshCounter();

    NowViewModel& model_;
    QString text_;
    TextLabel* counter_ = nullptr;
    std::function<void(const QString&)> setField_;
    bool flash_ = false;
};

} // namespace halvenmoor
