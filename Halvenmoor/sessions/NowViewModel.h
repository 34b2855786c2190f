#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "Halvenmoor/sessions/SessionServices.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "daemon/EndChallenge.h"

namespace halvenmoor {

// What the user has chosen for the next session and the state of the
// requests that start and end sessions. Every operation hands its work to
// the daemon's queue and returns at once; the replies come back on the main
// thread. No failure escapes: each becomes one sentence in error(). Each
// screen that starts sessions owns one; nothing of it is kept on disk.
//
// Setters store an equal value silently and emit changed() only when a
// value differs (a NaN duration always counts as a change).
class NowViewModel : public QObject {
    Q_OBJECT

  public:
    static constexpr double defaultDuration = 3000;

    explicit NowViewModel(SessionServices services, QObject* parent = nullptr);

    const std::optional<Uuid>& selectedBlockID() const { return selectedBlockID_; }
    double duration() const { return duration_; }
    Tier tier() const { return tier_; }
    // In the language of the moment.
    std::optional<QString> error() const;
    const std::optional<EndChallenge>& challenge() const { return challenge_; }
    const QString& typed() const { return typed_; }
    bool isBusy() const { return isBusy_; }
    bool guardAvailable() const { return guardAvailable_; }
    bool showLockedSheet() const { return showLockedSheet_; }
    const QString& retypedMinutes() const { return retypedMinutes_; }

    void setSelectedBlockID(const std::optional<Uuid>& id);
    void setDuration(double seconds);
    void setTier(Tier tier);
    void setChallenge(const std::optional<EndChallenge>& challenge);
    void setTyped(const QString& typed);
    // The daemon state's guard flag; a Locked choice falls back to Firm
    // while no guard is registered.
    void setGuardAvailable(bool available);
    void setShowLockedSheet(bool show);
    void setRetypedMinutes(const QString& minutes);

    // The Start button: the Locked confirmation for the Locked tier, else start().
    void requestStart();
    // Checks the choice and asks the daemon for the session. The request is
    // made from the values of this moment; isBusy() holds until the monitor
    // has shown the new state (or the daemon refused).
    void start();
    // Asks the daemon to end the running session early; its answer lands in challenge().
    void requestEnd();
    // Withdraws a firm session's waiting end.
    void cancelPendingEnd();
    // Hands typed() to the daemon as the answer to the firm challenge.
    void submitTyped();

    // retypedMinutes() is the session's length in whole minutes, written as a
    // plain decimal integer (an optional sign, digits only).
    bool retypedMinutesMatch() const;

  signals:
    void changed();

  private:
    void setError(const std::optional<LocalizedText>& error);
    void setBusy(bool busy);
    void refreshMonitor(std::function<void()> then = {});

    SessionServices services_;
    std::optional<Uuid> selectedBlockID_;
    double duration_ = defaultDuration;
    Tier tier_ = Tier::firm;
    std::optional<LocalizedText> error_;
    std::optional<EndChallenge> challenge_;
    QString typed_;
    bool isBusy_ = false;
    bool guardAvailable_ = false;
    bool showLockedSheet_ = false;
    QString retypedMinutes_;
};

} // namespace halvenmoor
