#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/onboarding/OnboardingFooter.h"
#include "Halvenmoor/onboarding/OnboardingModel.h"
#include "Halvenmoor/onboarding/OnboardingServices.h"
#include "Halvenmoor/onboarding/OnboardingStage.h"
#include "Halvenmoor/onboarding/StepTransition.h"

class QAbstractButton;
class QScrollArea;
class QShortcut;
class QStackedLayout;
class QVBoxLayout;

namespace halvenmoor {

class OnboardingButton;
class OnboardingEmber;
class OnboardingSky;

// The main window's whole content until onboarding is complete: a backdrop,
// a top bar with the progress track, the back button and (on a redo) the
// close button, the current step's screen or the demo stage, and the bottom
// bar's one button that moves the flow on. At least 900 × 660 points. It owns
// the flow's model, which resumes from the user defaults when made.
class OnboardingView : public QWidget {
    Q_OBJECT

  public:
    explicit OnboardingView(OnboardingServices services, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingModel& model() { return *model_; }
    const OnboardingServices& services() const { return services_; }

    // Finishes the flow: the model's progress is forgotten, "onboardingRedo"
    // becomes false and "onboardingComplete" true; then `completed`.
    void completeOnboarding();
    // The bottom bar's action for the step on screen (its button or Return).
    void pressFooter();

    // Parts, for tests and screenshots.
    QAbstractButton* backButton() const;
    QAbstractButton* closeButton() const;
    OnboardingButton* footerButton() const { return footer_; }
    const OnboardingFooter& footer() const { return footerState_; }
    QWidget* screen() const { return screen_; }
    OnboardingStage* stage() const { return stage_; }
    QWidget* progressTrack() const { return track_; }
    OnboardingSky* sky() const { return sky_; }
    // The change of screens being drawn, while it is drawn.
    StepTransition* transition() const { return transition_; }

  signals:
    // The onboarding was completed (or a redo closed).
    void completed();

  private:
    void stepChanged();
    void refresh();
    void showScreen();
    void showStage();
    void refreshStage();
    bool redoing() const;
    bool settingsLockSet() const;
    bool anyBrowserConnected() const;

    OnboardingServices services_;
    std::unique_ptr<OnboardingModel> model_;
    OnboardingEmber* backdrop_ = nullptr;
    OnboardingSky* sky_ = nullptr;
    // The bars and the content over the backdrop and the sky.
    QWidget* column_ = nullptr;
    QWidget* track_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QWidget* contentArea_ = nullptr;
    QStackedLayout* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> screen_;
    QPointer<OnboardingStage> stage_;
    OnboardingButton* footer_ = nullptr;
    QWidget* footerSpace_ = nullptr;
    OnboardingFooter footerState_;
    OnboardingStep shownStep_ = OnboardingStep::language;
    QPointer<StepTransition> transition_;
};

} // namespace halvenmoor
