#include "Halvenmoor/sessions/ObservableHistoryStore.h"

namespace halvenmoor {

ObservableHistoryStore::ObservableHistoryStore(const std::filesystem::path& folder,
                                               HistoryStore::Services services, QObject* parent)
    : QObject(parent), store_(std::make_unique<HistoryStore>(folder, std::move(services))) {
    store_->onRecordsChanged = [this] { emit recordsChanged(); };
    store_->onSaveFailedChanged = [this] { emit saveFailedChanged(); };
}

} // namespace halvenmoor
