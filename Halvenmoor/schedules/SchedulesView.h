#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/schedules/ScheduleEditor.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/Schedule.h"

namespace halvenmoor {

class ObservableSchedulesStore;
class PrimaryButton;
class TextLabel;
class WarningLine;
class WeekGrid;

// What the schedules screen asks of the app.
struct SchedulesServices {
    ObservableSchedulesStore* store = nullptr;
    std::function<const std::vector<Block>&()> blocks{};
    std::function<bool()> guardAvailable{};
    // The settings unlock on behalf of a schedule's block (none when it is
    // gone); `closed` runs when the sheet closes, however it closes.
    std::function<void(const std::optional<QString>& name, std::function<void()> closed)> unlockSettings{};
};

// The schedules section: a title with "New Schedule", a hint and the week
// grid. Clicking an empty hour starts a new schedule there; clicking a
// schedule opens it, or, while the settings lock protects it, first asks to
// unlock the settings and opens it once that succeeded.
class SchedulesView : public QWidget {
    Q_OBJECT

  public:
    explicit SchedulesView(SchedulesServices services, QWidget* parent = nullptr);

    void refresh();
    // A new schedule for that day and hour in the editor; nothing without blocks.
    void create(Weekday day, int hour);
    void select(const Schedule& schedule);

    WeekGrid* grid() const { return grid_; }
    PrimaryButton* newButton() const { return new_; }
    WarningLine* saveWarning() const { return unsaved_; }
    ScheduleEditor* editor() const { return editor_; }

  private:
    void openEditor(const Schedule& schedule);
    // The stored blocks, read where they are kept; none without the service.
    const std::vector<Block>& blocks() const;
    std::optional<Block> blockOf(const Uuid& id) const;

    SchedulesServices services_;
    TextLabel* hint_ = nullptr;
    WarningLine* unsaved_ = nullptr;
    PrimaryButton* new_ = nullptr;
    WeekGrid* grid_ = nullptr;
    QPointer<ScheduleEditor> editor_;
};

} // namespace halvenmoor
