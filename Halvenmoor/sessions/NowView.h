#pragma once

#include <optional>

#include <QWidget>

#include "Halvenmoor/sessions/SessionViewServices.h"
#include "HalvenmoorCore/support/Uuid.h"

class QVBoxLayout;

namespace halvenmoor {

class ActiveSessionView;
class IdleSessionCard;
class NowViewModel;

// The Sessions section: the start card and the last finished sessions while
// none runs, the running session while one does. It owns its session model.
class NowView : public QWidget {
    Q_OBJECT

  public:
    explicit NowView(SessionViewServices services, QWidget* parent = nullptr);

    NowViewModel& model() { return *model_; }
    // Call after each look at the daemon and each change of the blocks or
    // browsers; what didn't change isn't built again.
    void refresh();

    ActiveSessionView* active() const { return active_; }
    IdleSessionCard* idleCard() const { return idle_; }

  private:
    void rebuild();
    QWidget* recentList();

    SessionViewServices services_;
    NowViewModel* model_;
    QVBoxLayout* column_;
    QWidget* page_ = nullptr;
    ActiveSessionView* active_ = nullptr;
    IdleSessionCard* idle_ = nullptr;
    std::optional<std::optional<Uuid>> shownSession_; // outer: nothing built yet
    std::size_t shownRecords_ = 0;
};

} // namespace halvenmoor
