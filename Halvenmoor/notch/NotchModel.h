#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "Halvenmoor/notch/NotchPulse.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Clock.h"
#include "daemon/StartSessionRequest.h"

namespace halvenmoor {

class NotchSettings;

// What the notch island shows besides the running session: it turns the
// stream of daemon states into pulses (a session started, something was
// blocked, the session ended with the streak, halfway and five minutes
// left), takes the pulses the app sends it (offers, a timed open about to
// close, the lock guard's notice), remembers the last session for the quick
// start, and starts or ends a session from the island.
//
// A pulse stays for its own time, measured on the continuous clock so that
// it runs out during a sleep too: a timer wakes the model at the time, and
// every daemon state catches up with a time that passed while the machine
// slept. A newer pulse replaces an older one at once with its own full stay.
// Main thread only.
class NotchModel : public QObject {
    Q_OBJECT

  public:
    // Seconds from the first session's start to the one-time hover tip.
    static constexpr double tipDelay = 4.6;

    struct QuickStart {
        Block block;
        double duration = 0; // seconds
        Tier tier = Tier::firm;
        bool operator==(const QuickStart&) const = default;
    };

    struct Services {
        NotchSettings* settings = nullptr;  // required; must outlive the model
        std::shared_ptr<const Clock> clock; // none: the system's
        std::function<Calendar()> calendar; // none: the user's
        std::function<const std::vector<Block>&()> blocks;
        std::function<std::optional<Block>(const Uuid&)> block;
        // Starts a session; `done` gets none once it started, else the
        // sentence that says why not. Nothing is called once `context` is gone.
        std::function<void(const StartSessionRequest&, QObject* context,
                           std::function<void(std::optional<QString> refusal)> done)>
            startSession;
        // Asks to end the running session early, whatever comes of it.
        std::function<void(QObject* context, std::function<void()> done)> requestEnd;
        // Reads the daemon's state now rather than at the next second.
        std::function<void()> refresh;
    };

    explicit NotchModel(Services services, QObject* parent = nullptr);

    const std::optional<NotchPulse>& pulse() const { return pulse_; }
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    bool isStarting() const { return isStarting_; }
    bool primed() const { return primed_; }

    // One daemon state, with the history that already holds its finished
    // sessions.
    void ingest(const DaemonState& state, const std::vector<SessionRecord>& history);
    // Shows a pulse for its stay time.
    void show(NotchPulse pulse);
    // Takes the pulse away before its time; its clearing no longer comes.
    void dismissPulse();

    // The last session again (else the first block), to offer from the idle
    // island; none without blocks.
    std::optional<QuickStart> quickStart() const;
    void startQuickStart(const QuickStart& quickStart);
    // Asks to end the running session early; the next state shows the end.
    void endSession();

    // Clears a pulse whose time is over and shows the tip when its time has
    // come. Run by the model's timers and by each state; public for tests.
    void checkDeadlines();
    // Whether the one-time tip waits for its time.
    bool tipPending() const { return tipDue_.has_value(); }

  signals:
    void pulseChanged();
    void hoveringChanged();
    void isStartingChanged();

  private:
    void setPulse(std::optional<NotchPulse> pulse);
    void setStarting(bool starting);
    void sessionStarted(const Session& session);
    void sessionEnded(const DaemonState& state, const std::vector<SessionRecord>& history);
    void rememberLastSession(const Session& session);
    void showTipOnce();
    void checkMilestones(const Session& session, Date now);
    void arm(QTimer& timer, double due);
    // Seconds on the boot clock, which counts on through sleep.
    double continuousNow() const;

    Services services_;
    std::optional<NotchPulse> pulse_;
    bool hovering_ = false;
    bool isStarting_ = false;
    std::optional<Uuid> lastSessionID_;
    std::set<std::string> seenBlocked_;
    std::set<std::string> firedMilestones_;
    bool primed_ = false;
    std::optional<double> pulseDue_;
    std::optional<double> tipDue_;
    QTimer pulseTimer_;
    QTimer tipTimer_;
};

} // namespace halvenmoor
