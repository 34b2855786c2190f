#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include "Halvenmoor/locks/UnlockSheetModel.h"

class QLineEdit;

namespace halvenmoor {

class NoPasteTextField;
class SheetButton;
class TextLabel;

// The sheet in which a lock is met: the part for the lock's kind (a text to
// type by hand, a countdown to wait out, a password with its growing wait,
// or words on when it unlocks) and "Keep it locked". Its timers belong to
// the sheet and end with it; the countdown runs on the boot-time clock, so a
// machine that sleeps keeps counting.
class UnlockSheet : public QDialog {
    Q_OBJECT

  public:
    // `code`: the text to type of a random-text lock, drawn for this sheet.
    UnlockSheet(UnlockSheetServices services, const Block& block, UnlockPurpose purpose,
                std::function<void()> onUnlock, const QString& code, QWidget* parent = nullptr);

    const UnlockSheetModel& model() const { return model_; }
    NoPasteTextField* typingField() const { return typing_; }
    QLineEdit* passwordField() const { return password_; }
    SheetButton* actionButton() const { return action_; }
    QString counterText() const;
    bool flashing() const { return flash_; }
    QString messageText() const;
    // The words on a location lock, else null.
    TextLabel* locationText() const { return locationText_; }
    // Whole seconds of the delay still to wait.
    std::int64_t left() const { return left_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Seconds on the boot clock, which counts while the machine sleeps.
    double bootSeconds() const;
    void tick();
    void refresh();
    void typed(const QString& text);
    void submit();
    void met();

    // Before the model, which takes the services.
    std::shared_ptr<const Clock> clock_;
    std::function<bool()> locationKnown_;
    UnlockSheetModel model_;
    NoPasteTextField* typing_ = nullptr;
    TextLabel* counter_ = nullptr;
    QLineEdit* password_ = nullptr;
    TextLabel* message_ = nullptr;
    TextLabel* delayText_ = nullptr;
    TextLabel* locationText_ = nullptr;
    SheetButton* action_ = nullptr;
    QTimer ticks_;
    double delayEnd_ = 0;
    std::int64_t left_ = 0;
    bool flash_ = false;
};

} // namespace halvenmoor
