#pragma once

#include <chrono>
#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "Halvenmoor/sessions/LockedConfirmationSheet.h"
#include "Halvenmoor/sessions/SessionViewServices.h"

class QVBoxLayout;

namespace halvenmoor {

class NowViewModel;
class MenuField;
class PrimaryButton;
class TextLabel;

// The card from which a session starts while none runs: the block, the
// length (four presets or a custom number of minutes), the tier, and why a
// start isn't possible yet. The choice lives in the model.
class IdleSessionCard : public QWidget {
    Q_OBJECT

  public:
    IdleSessionCard(SessionViewServices services, NowViewModel& model, QWidget* parent = nullptr);

    // Shows the model, the blocks and the browsers as they are now.
    void refresh();

    PrimaryButton* startButton() const { return start_; }

    // How long after the card appears a press of Start starts nothing: the
    // card takes the place of a running session's screen, and a click meant
    // for that screen's end button must not start a session.
    static constexpr std::chrono::milliseconds settling{1000};

  protected:
    void showEvent(QShowEvent* event) override;

  public:
    MenuField* blockField() const { return blockField_; }
    LockedConfirmationSheet* lockedSheet() const { return lockedSheet_; }

  private:
    void rebuildChoices();
    // Start was pressed: a start unless the card has only just appeared.
    void pressStart();
    std::optional<Block> selectedBlock() const;

    SessionViewServices services_;
    NowViewModel& model_;
    MenuField* blockField_ = nullptr;
    QWidget* choices_ = nullptr; // duration and tier, rebuilt as they change
    QVBoxLayout* choicesLayout_ = nullptr;
    TextLabel* error_ = nullptr;
    PrimaryButton* start_ = nullptr;
    TextLabel* empty_ = nullptr;
    TextLabel* connect_ = nullptr;
    int customMinutes_ = 60;
    QPointer<LockedConfirmationSheet> lockedSheet_;
    QStringList shown_; // what the card was last built from
    std::optional<Clock::Monotonic> appeared_;
};

} // namespace halvenmoor
