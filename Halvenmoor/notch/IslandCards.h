#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "Halvenmoor/notch/NotchMode.h"
#include "Halvenmoor/notch/NotchPlacement.h"
#include "Halvenmoor/notch/NotchPulse.h"
#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/stores/OpenDecisions.h"
#include "HalvenmoorCore/support/Date.h"
#include "platform/browser/BrowserClosing.h"

namespace halvenmoor {

class NotchModel;
class NotchSettings;

// What the island reads of the rest of the app, and what its buttons ask of it.
struct NotchViewServices {
    NotchModel* model = nullptr;       // required
    NotchSettings* settings = nullptr; // required
    std::function<std::vector<BrowserClosingCountdown>()> closing;
    // The line under a closing browser's title, as the rest of the app words
    // it in the island's few words; none: only whether connecting it would
    // help.
    std::function<QString(const BrowserClosingCountdown&)> closingDetail;
    // The title of the button that would keep a closing browser open, as the
    // rest of the app offers it (Connect, Try again, Allow in Incognito);
    // none from it: no button. None: Connect when connecting it would help.
    std::function<std::optional<QString>(const BrowserClosingCountdown&)> closingFix;
    std::function<std::optional<std::string>()> connecting; // the browser being connected
    std::function<std::optional<OpenPass>(Date now)> pass;  // the running pass that ends first
    std::function<std::optional<Session>()> session;
    std::function<double()> progress;  // the session's elapsed share
    std::function<double()> remaining; // the session's seconds left
    std::function<std::vector<BlockedEvent>()> blocked;
    std::function<Date()> monitorNow; // the time of the daemon's last state
    std::function<void(const Uuid& block)> openBlock;
    std::function<void(const Uuid& block)> closePass; // ends the block's pass now
    // The closing card's button: what the browser's account calls for.
    std::function<void(const Browser& browser)> connect;
    std::function<void()> showApp;
    // Calls `changed` whenever something the island shows may have changed,
    // while `context` lives.
    std::function<void(QObject* context, std::function<void()> changed)> follow;
};

// What a card reads and asks through: the island's services, its notch and
// its clock. The services outlive every card.
struct IslandCardContext {
    const NotchViewServices* services = nullptr;
    NotchGeometry geometry;
    std::function<Date()> now;
};

// The contents the island shows for one mode. Built once for the mode;
// refresh() brings its live parts (clocks, rings, the bar, the verse) up to
// date in place.
class IslandCard : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;
    void refresh();
    void onRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

  private:
    std::function<void()> refresh_;
};

// The island's contents, one maker per mode.
namespace IslandCards {

// The value a service reads; the fallback when the service isn't given.
template <class Value> Value ask(const std::function<Value()>& read, Value fallback = {}) {
    return read ? read() : fallback;
}

// A ring and a clock in the wings beside the notch: a session, a closing
// browser or a pass.
IslandCard* compactRow(const IslandCardContext& context, NotchMode::Kind kind, QWidget* parent);
IslandCard* pulse(const IslandCardContext& context, const NotchPulse& pulse, QWidget* parent);
IslandCard* session(const IslandCardContext& context, QWidget* parent);
IslandCard* pass(const IslandCardContext& context, QWidget* parent);
IslandCard* closing(const IslandCardContext& context, QWidget* parent);
IslandCard* idle(const IslandCardContext& context, QWidget* parent);

} // namespace IslandCards

} // namespace halvenmoor
