#pragma once

#include <functional>

#include <QDialog>

class QLineEdit;

namespace halvenmoor {

class NowViewModel;
class PrimaryButton;
class TextLabel;

// The sheet between the Start button and every Locked session: a session
// that cannot be ended, said plainly, a stronger note until one has been
// confirmed, and for a session over eight hours its length retyped in
// minutes before Start takes it.
class LockedConfirmationSheet : public QDialog {
    Q_OBJECT

  public:
    // `explained`: a Locked start was confirmed before; `setExplained`
    // records that one is now.
    LockedConfirmationSheet(NowViewModel& model, bool explained, std::function<void()> setExplained,
                            QWidget* parent = nullptr);

    bool asksForMinutes() const { return minutes_ != nullptr; }
    PrimaryButton* startButton() const { return start_; }
    QLineEdit* minutesField() const { return minutes_; }
    bool showsFirstTimeNote() const { return firstTime_ != nullptr; }

  private:
    NowViewModel& model_;
    std::function<void()> setExplained_;
    QLineEdit* minutes_ = nullptr;
    PrimaryButton* start_ = nullptr;
    TextLabel* firstTime_ = nullptr;
};

} // namespace halvenmoor
