#pragma once

#include <filesystem>
#include <memory>

#include <QObject>

#include "HalvenmoorCore/stores/HistoryStore.h"

namespace halvenmoor {

// The app's history store, with signals for the screens that show it.
class ObservableHistoryStore : public QObject {
    Q_OBJECT

  public:
    ObservableHistoryStore(const std::filesystem::path& folder, HistoryStore::Services services,
                           QObject* parent = nullptr);

    HistoryStore& store() { return *store_; }
    const std::vector<SessionRecord>& records() const { return store_->records(); }
    bool saveFailed() const { return store_->saveFailed(); }
    void append(const std::vector<SessionRecord>& records) { store_->append(records); }

  signals:
    void recordsChanged();
    void saveFailedChanged();

  private:
    std::unique_ptr<HistoryStore> store_;
};

} // namespace halvenmoor
