#include "Halvenmoor/opens/ObservableOpenPasses.h"

#include <QPointer>

namespace halvenmoor {

ObservableOpenPasses::ObservableOpenPasses(const std::filesystem::path& folder, OpenPasses::Services services,
                                           QObject* parent)
    : QObject(parent), store_(std::make_unique<OpenPasses>(folder, std::move(services))) {
    const QPointer<ObservableOpenPasses> self(this);
    store_->onUsageChanged = [self] {
        if (self) {
            emit self->usageChanged();
        }
    };
}

} // namespace halvenmoor
