#include "Halvenmoor/schedules/ObservableSchedulesStore.h"

#include <QPointer>

namespace halvenmoor {

ObservableSchedulesStore::ObservableSchedulesStore(const std::filesystem::path& folder, QObject* parent)
    : QObject(parent), store_(std::make_unique<SchedulesStore>(folder)) {
    const QPointer<ObservableSchedulesStore> self(this);
    store_->onSchedulesChanged = [self] {
        if (self) {
            emit self->schedulesChanged();
        }
    };
    store_->onSaveFailedChanged = [self] {
        if (self) {
            emit self->saveFailedChanged();
        }
    };
}

} // namespace halvenmoor
