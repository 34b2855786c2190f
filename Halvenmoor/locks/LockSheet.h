#pragma once

#include <functional>
#include <map>

#include <QDialog>

#include "Halvenmoor/locks/LockSheetModel.h"

class QAbstractButton;
class QLineEdit;
class QMessageBox;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace halvenmoor {

class CodeText;
class FormRow;
class PillChoice;
class PlainDateField;
class RowGroup;
class SheetButton;
class TextLabel;
class ToggleRow;

// The sheet in which a lock is chosen: the kinds on the side, the chosen
// kind's form, one line on what the lock will mean, and "Set lock". On a
// block it asks first and writes the lock into the stored block; on the
// settings it hands the lock over at once.
class LockSheet : public QDialog {
    Q_OBJECT

  public:
    // The form of a place lock, from the places: it reads and writes the
    // model's places and calls `changed` after each change.
    using LocationForm =
        std::function<QWidget*(LockSheetModel& model, std::function<void()> changed, QWidget* parent)>;

    LockSheet(LockSheetServices services, const Block& block, LockSheetModel::OnSave onSave,
              LockSheetSamples samples, LocationForm locationForm = {}, QWidget* parent = nullptr);

    LockSheetModel& model() { return model_; }
    // Chooses a kind as its button does.
    void choose(LockKind kind);
    // The main button's action: asks first on a block, else saves.
    void primaryAction();

    QAbstractButton* kindButton(LockKind kind) const { return kindButtons_.at(kind); }
    SheetButton* mainButton() const { return main_; }
    TextLabel* statusLine() const { return status_; }
    TextLabel* hintLine() const { return hint_; }
    // The chosen form's parts, where it has them; else null.
    PillChoice* presets() const { return presets_; }
    QWidget* customRow() const { return customRow_; }
    PlainDateField* untilField() const { return until_; }
    // The end's time of day beside its date (Arabic only).
    PlainDateField* untilTimeField() const { return untilTime_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* confirmField() const { return confirm_; }
    ToggleRow* noResetRow() const { return noReset_; }
    QSlider* lengthSlider() const { return length_; }
    TextLabel* hintCardText() const { return cardText_; }
    CodeText* sample() const { return sample_; }
    TextLabel* mismatchLine() const { return mismatch_; }
    // The confirmation shown before a lock is set on a block, else null.
    QMessageBox* confirmation() const { return confirmation_; }

  private:
    void rebuildForm();
    void fitHeight();
    QWidget* kindHeader();
    void addHintCard(QVBoxLayout* column);
    void addTimerForm(QVBoxLayout* column);
    void addTimeRangeForm(QVBoxLayout* column);
    void addRandomTextForm(QVBoxLayout* column);
    void addDelayForm(QVBoxLayout* column);
    void addPasswordForm(QVBoxLayout* column);
    void save();
    // Everything that follows the form's values: the card, the status
    // line, the footer.
    void refresh();

    LockSheetModel model_;
    LocationForm locationForm_;
    std::map<LockKind, QAbstractButton*> kindButtons_;
    QScrollArea* scroll_ = nullptr;
    TextLabel* status_ = nullptr;
    TextLabel* hint_ = nullptr;
    SheetButton* main_ = nullptr;
    QMessageBox* confirmation_ = nullptr;

    // The parts of the form on show; rebuilt with each kind.
    TextLabel* detail_ = nullptr;
    QWidget* card_ = nullptr;
    TextLabel* cardTitle_ = nullptr;
    TextLabel* cardText_ = nullptr;
    CodeText* sample_ = nullptr;
    PillChoice* presets_ = nullptr;
    QWidget* customRow_ = nullptr;
    std::vector<TextLabel*> customValues_;
    PlainDateField* until_ = nullptr;
    PlainDateField* untilTime_ = nullptr;
    std::vector<QAbstractButton*> dayChips_;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    ToggleRow* noReset_ = nullptr;
    QSlider* length_ = nullptr;
    TextLabel* lengthValue_ = nullptr;
    PillChoice* style_ = nullptr;
    TextLabel* mismatch_ = nullptr;
};

} // namespace halvenmoor
