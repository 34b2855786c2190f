#pragma once

#include <optional>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Halvenmoor/onboarding/OnboardingShieldText.h"
#include "Halvenmoor/ui/DrawnText.h"
#include "HalvenmoorCore/model/OnboardingAnswers.h"
#include "HalvenmoorCore/model/OnboardingDemoScript.h"
#include "HalvenmoorCore/support/Clock.h"

class QAbstractButton;
class QPainter;
class QVariantAnimation;

namespace halvenmoor {

// The onboarding's demo and shield steps: it plays the film of the plan at
// work on the drawn laptop, says when the film has ended, offers "Play
// again", shows two still frames instead when motion is to be reduced, and on
// the shield step shrinks the laptop to the top of the window over the
// shield texts. One stage serves both steps, so the film's time carries
// over from one to the other. It redraws on a timer only while the film
// plays and the stage is on screen. The texts it paints itself are the
// film's screen's, where that lays them out, and the caption under it.
class OnboardingStage : public QWidget, public DrawsText {
    Q_OBJECT

  public:
    // What the stage reads of the onboarding: the answers, the plan's pulls
    // (without those left out) and the first of them with a sample site.
    struct Answers {
        OnboardingAnswers answers;
        std::vector<OnboardingPull> activePulls;
        std::optional<OnboardingPull> firstDemoPull;
        bool isAdmin = false;
    };

    // What decides the film's time at a moment.
    struct Playback {
        std::optional<double> frozen{}; // the film stands at this time
        bool shield = false;
        bool filmEnded = false;
        bool reduceMotion = false;
        int still = 0;      // under reduced motion: 0 the "before" still, else the "after"
        double elapsed = 0; // seconds since the film's start
    };
    // The film's time for a moment, in this order: a frozen time; the ended
    // frame, settled, on the shield step or once the film has ended; the two
    // stills under reduced motion; else the time since the start.
    static double filmTime(const OnboardingDemoScript& script, const Playback& playback);

    // The laptop's display width for a stage of `size`: the smaller of
    // w − 160 and 1.6 × (h − 170), kept within 320…820.
    static qreal laptopWidth(QSizeF size);

    // `frozen`: shows the film at that time and never plays it (pictures of
    // single frames); `clock`: where the film's time comes from.
    OnboardingStage(OnboardingShieldServices services, std::optional<double> frozen = std::nullopt,
                    const Clock* clock = nullptr, QWidget* parent = nullptr);

    void setAnswers(const Answers& answers);
    // On the shield step (true) or the demo step (false).
    void setShield(bool shield);
    // The onboarding's own record of the film's end, as it changes. When it
    // is cleared after the film ended, coming back to the demo step, the
    // film plays again.
    void setFilmEnded(bool ended);
    bool filmEnded() const { return filmEnded_; }
    // Plays the film again from the moment the laptop is open.
    void playAgain();

    const OnboardingDemoScript& script() const { return script_; }
    double filmTime() const;
    bool isPlaying() const { return frames_.isActive(); }
    OnboardingShieldText* shieldText() const { return shieldText_; }
    QAbstractButton* playAgainButton() const { return playAgain_; }

    std::vector<DrawnText> drawnTexts() const override;

  signals:
    // The stage ended the film (true), or "Play again" started it over (false).
    void filmEndedChanged(bool ended);
    // The user chose a lock period on the shield step: none for "Not now".
    void lockDaysChosen(std::optional<std::int64_t> days);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Paints the frame of the moment; with `texts`, notes the texts it paints.
    void paintFrame(QPainter& painter, std::vector<DrawnText>* texts) const;
    double elapsed() const;
    void restart();
    void play();
    void stop();
    void frame();
    void endFilm();
    void placeParts();
    void animateShield();
    void showButtons();

    const Clock& clock_;
    std::optional<double> frozen_;
    Answers answers_;
    OnboardingDemoScript script_;
    bool shield_ = false;
    bool filmEnded_ = false;
    Clock::Monotonic startedAt_;
    int still_ = 0;
    // 0 on the demo step, 1 on the shield step; between while it moves.
    double shieldProgress_ = 0;
    // How far the laptop rises on the shield step to leave room for tall texts.
    qreal lift_ = 0;

    QTimer frames_;
    QTimer stillTimer_;
    QPointer<QVariantAnimation> shieldMove_;
    OnboardingShieldText* shieldText_;
    QAbstractButton* playAgain_;
};

} // namespace halvenmoor
