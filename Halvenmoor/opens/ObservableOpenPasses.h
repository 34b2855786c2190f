#pragma once

#include <filesystem>
#include <memory>

#include <QObject>

#include "HalvenmoorCore/stores/OpenPasses.h"

namespace halvenmoor {

// The app's timed opens: the core store with a signal for the screens.
class ObservableOpenPasses : public QObject {
    Q_OBJECT

  public:
    ObservableOpenPasses(const std::filesystem::path& folder, OpenPasses::Services services,
                         QObject* parent = nullptr);

    OpenPasses& store() { return *store_; }
    const OpenPasses& store() const { return *store_; }
    void close(const Uuid& block) { store_->close(block); }

  signals:
    void usageChanged();

  private:
    std::unique_ptr<OpenPasses> store_;
};

} // namespace halvenmoor
