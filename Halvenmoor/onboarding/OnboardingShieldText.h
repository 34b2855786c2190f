#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "HalvenmoorCore/model/OnboardingAnswers.h"

class QVariantAnimation;

namespace halvenmoor {

class PillChoice;
class SheetButton;
class TextLabel;

// What the shield step asks of the app's background keeper.
struct OnboardingShieldServices {
    // The administrator's machine-wide keep agent is installed.
    std::function<bool()> keepAgentInstalled;
    // The app's own login agent is registered and enabled, as last read.
    std::function<bool()> keepsBlocking;
    // Reads the login agent's status from the system again.
    std::function<void()> refreshKeeper;
    // Registers the login agent, so blocking goes on after the app is quit.
    std::function<void()> keepBlocking;
};

// The texts of the shield step under the shrunk laptop: what the plan will
// guarantee, the offer to keep blocking once the app is quit, and, for a
// user setting it up for themselves, the choice to lock the plan for a few
// days (kept as the answers' lock days, applied only once blocking has been
// seen working). Its parts arrive one after another each time it is shown.
class OnboardingShieldText : public QWidget {
    Q_OBJECT

  public:
    // What the step shows for the answers and the keeper.
    struct Content {
        QString title;
        // The keep-blocking row: a guarantee, or an offer with "Turn on".
        bool keepGuaranteed = false;
        QString secondRow;
        std::optional<QString> thirdRow;
        bool lockChoice = false; // the pills for the plan's lock
        bool lockNote = false;   // the note that the lock starts later
        QString subtitle;

        bool operator==(const Content&) const = default;
    };
    static Content content(OnboardingAudience audience, std::optional<std::int64_t> lockDays, bool isAdmin,
                           bool keepGuaranteed);

    explicit OnboardingShieldText(OnboardingShieldServices services, QWidget* parent = nullptr);

    // The answers as they stand now.
    void setAnswers(OnboardingAudience audience, std::optional<std::int64_t> lockDays, bool isAdmin);
    // Shows the keeper's state as it is now (the shell calls it when the
    // keeper reports a change).
    void refresh();

    const Content& shown() const { return shown_; }
    // Its parts are still arriving.
    bool arriving() const { return !arrival_.isNull(); }
    // The opacity of the whole text, from 0 (clear) to 1, as it comes and
    // goes with the shield.
    void setFade(qreal fade);
    PillChoice* lockPills() const { return pills_; }
    SheetButton* turnOnButton() const { return turnOn_; }

  signals:
    // The user chose a lock period: none for "Not now".
    void lockDaysChosen(std::optional<std::int64_t> days);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void rebuild();
    // The title, the rows, the lock choice and the subtitle: what arrives.
    std::array<QWidget*, 4> parts() const;

    OnboardingShieldServices services_;
    OnboardingAudience audience_ = OnboardingAudience::me;
    std::optional<std::int64_t> lockDays_;
    bool isAdmin_ = false;
    Content shown_;
    bool built_ = false;
    QPointer<QVariantAnimation> arrival_;

    TextLabel* title_;
    QWidget* rows_;
    QWidget* keepOffer_;
    TextLabel* keepOfferText_;
    SheetButton* turnOn_;
    QWidget* keepGuarantee_;
    TextLabel* keepGuaranteeText_;
    TextLabel* second_;
    QWidget* thirdRow_;
    TextLabel* third_;
    QWidget* lock_;
    TextLabel* lockLabel_;
    PillChoice* pills_;
    TextLabel* lockNote_;
    TextLabel* subtitle_;
};

} // namespace halvenmoor
