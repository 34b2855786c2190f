#include "Halvenmoor/blocks/ObservableBlocksStore.h"

#include <QMetaObject>
#include <QPointer>

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

namespace {

const QString addedKey = QStringLiteral("addedSafeSearchBlock");

} // namespace

bool SettingsBlocksDefaults::addedSafeSearchBlock() const {
    return defaults_.value(addedKey, false).toBool();
}

void SettingsBlocksDefaults::setAddedSafeSearchBlock() {
    defaults_.setValue(addedKey, true);
}

ObservableBlocksStore::ObservableBlocksStore(const std::filesystem::path& folder, QSettings& defaults,
                                             BlocksStore::Services services, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    if (!services.naming) {
        services.naming = [](std::string_view key) {
            return localized(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))).toStdString();
        };
    }
    if (services.defaults == nullptr) {
        services.defaults = &defaults_;
    }
    store_ = std::make_unique<BlocksStore>(folder, std::move(services));
    store_->onBlocksChanged = [this] { emit blocksChanged(); };
    store_->onDamagedFileKeptChanged = [this] { emit damagedFileKeptChanged(); };
    store_->onSaveFailedChanged = [this] { emit saveFailedChanged(); };
    store_->onHeldChanged = [this] { emit heldChanged(); };
    const QPointer<ObservableBlocksStore> self(this);
    watch_ = std::make_unique<DamagedFileWatch>([self] {
        // Any thread: the store is touched on its own.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self) {
                    self->store_->noteDamagedFile();
                }
            },
            Qt::QueuedConnection);
    });
}

ObservableBlocksStore::~ObservableBlocksStore() {
    // No more notices once the store goes.
    watch_.reset();
}

} // namespace halvenmoor
