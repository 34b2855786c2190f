#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/Schedule.h"

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace halvenmoor {

class MenuField;
class PillChoice;
class PlainDateField;
class SheetButton;
class SheetHeader;
class ToggleRow;

// What the schedule editor asks of the app.
struct ScheduleEditorServices {
    std::function<const std::vector<Block>&()> blocks{};
    // The daemon has a guard, so the locked tier may be chosen.
    std::function<bool()> guardAvailable{};
    std::function<void(const Schedule&)> upsert{};
    std::function<void(const Uuid&)> remove{};
    // The settings lock protects the stored schedule with that id now.
    std::function<bool(const Uuid&)> isProtected{};
};

// The sheet that sets up one schedule: its block, tier, weekdays, start and
// end, and whether it is on. It edits a copy and writes it only on Save. Once
// the settings lock protects the schedule (the settings' open window ended,
// say) it closes at once, and a save or delete at that moment changes
// nothing; the store refuses a protected schedule on its own as well.
class ScheduleEditor : public QDialog {
    Q_OBJECT

  public:
    ScheduleEditor(ScheduleEditorServices services, const Schedule& schedule, bool isNew,
                   std::vector<Weekday> days, QWidget* parent = nullptr);

    const Schedule& schedule() const { return schedule_; }
    bool isNew() const { return isNew_; }
    // Some weekday, a start other than the end, and a block that exists.
    bool canSave() const;

    // The controls, for tests.
    QAbstractButton* dayChip(Weekday day) const;
    SheetButton* saveButton() const { return save_; }
    QAbstractButton* deleteButton() const { return delete_; }
    PillChoice* tierChoice() const { return tier_; }
    MenuField* blockField() const { return blockField_; }
    SheetHeader* header() const { return header_; }
    PlainDateField* startField() const { return startField_; }
    PlainDateField* endField() const { return endField_; }

    // Sets the fields as a user would.
    void chooseBlock(const Uuid& id);
    void toggleDay(Weekday day);
    void setTimes(HourMinute start, HourMinute end);

    void save();
    void deleteSchedule();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void build();
    void refresh();
    bool isProtected() const;
    // The stored blocks, read where they are kept; none without the service.
    const std::vector<Block>& blocks() const;
    std::optional<Block> blockOf(const Uuid& id) const;

    ScheduleEditorServices services_;
    Schedule schedule_;
    bool isNew_;
    std::vector<Weekday> days_;
    QVBoxLayout* column_ = nullptr;
    SheetHeader* header_ = nullptr;
    MenuField* blockField_ = nullptr;
    PillChoice* tier_ = nullptr;
    std::vector<QAbstractButton*> chips_;
    PlainDateField* startField_ = nullptr;
    PlainDateField* endField_ = nullptr;
    ToggleRow* on_ = nullptr;
    SheetButton* save_ = nullptr;
    QAbstractButton* delete_ = nullptr;
};

} // namespace halvenmoor
