#pragma once

#include <functional>

#include <QSettings>
#include <QWidget>

namespace halvenmoor {

class SheetButton;

// The settings section that sends the user through the onboarding again:
// "Redo onboarding" forgets the flow's saved progress and marks the
// onboarding as not complete, at once; blocks, locks and history stay.
class OnboardingRedoSection : public QWidget {
    Q_OBJECT

  public:
    OnboardingRedoSection(QSettings& defaults, QWidget* parent = nullptr);

    // The button's writes, in their order: the saved answers and step
    // removed, "onboardingRedo" true, then "onboardingComplete" false.
    static void redo(QSettings& defaults);

    SheetButton* button() const { return button_; }

  signals:
    // The onboarding is to be shown again.
    void redone();

  private:
    SheetButton* button_;
};

} // namespace halvenmoor
