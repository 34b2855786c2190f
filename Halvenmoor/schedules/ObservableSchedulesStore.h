#pragma once

#include <filesystem>
#include <memory>

#include <QObject>

#include "HalvenmoorCore/stores/SchedulesStore.h"

namespace halvenmoor {

// The app's schedules store: the core store with signals for the screens.
class ObservableSchedulesStore : public QObject {
    Q_OBJECT

  public:
    explicit ObservableSchedulesStore(const std::filesystem::path& folder, QObject* parent = nullptr);

    SchedulesStore& store() { return *store_; }
    const std::vector<Schedule>& schedules() const { return store_->schedules(); }
    void upsert(const Schedule& schedule) { store_->upsert(schedule); }
    void remove(const Uuid& id) { store_->remove(id); }
    bool isProtected(const Uuid& id) const { return store_->isProtected(id); }
    bool saveFailed() const { return store_->saveFailed(); }

  signals:
    void schedulesChanged();
    void saveFailedChanged();

  private:
    std::unique_ptr<SchedulesStore> store_;
};

} // namespace halvenmoor
