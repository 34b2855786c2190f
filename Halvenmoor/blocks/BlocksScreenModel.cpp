#include "Halvenmoor/blocks/BlocksScreenModel.h"

#include "Halvenmoor/blocks/ObservableBlocksStore.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

BlockRowFlags BlocksScreenModel::flags(const Block& block) const {
    BlockRowFlags flags;
    const LockQuestions* locks = services_.locks;
    const auto session = locks != nullptr ? locks->sessionBlockID() : std::nullopt;
    flags.inSession = session && *session == block.id;
    flags.isLocked = locks != nullptr && locks->isBlockLocked(block);
    flags.isEnforced = locks != nullptr ? locks->isBlockEnforced(block) : block.isEnabled;
    flags.blocksNothing = locks != nullptr && locks->websitesExposed();
    return flags;
}

Block BlocksScreenModel::newBlock() {
    Block block;
    block.id = Uuid::random();
    block.name = localized(QStringLiteral("New Block")).toStdString();
    block.icon = "block-default";
    return block;
}

void BlocksScreenModel::openNew() {
    if (services_.openEditor) {
        services_.openEditor(newBlock(), true);
    }
}

void BlocksScreenModel::open(const Block& block) {
    if (services_.openEditor) {
        const bool isNew = !services_.store->block(block.id);
        services_.openEditor(block, isNew);
    }
}

bool BlocksScreenModel::setEnabled(const Uuid& id, bool on) {
    const auto current = services_.store->block(id);
    if (!current) {
        return false;
    }
    if (on && current->isEmpty()) {
        open(*current);
        return false;
    }
    if (!on && blockLocked(*current)) {
        unlock(*current, [this, id] { setEnabled(id, false); });
        return false;
    }
    Block copy = *current;
    copy.isEnabled = on;
    if (on && services_.locks != nullptr && services_.locks->refusesSiteLock(current, copy)) {
        return true;
    }
    services_.store->save(copy, false, false);
    return false;
}

void BlocksScreenModel::lockTapped(const Uuid& id) {
    const auto current = services_.store->block(id);
    if (!current) {
        return;
    }
    if (blockLocked(*current)) {
        unlock(*current, [this, id] { lockTapped(id); });
        return;
    }
    if (services_.openLockSheet) {
        services_.openLockSheet(*current);
    }
}

void BlocksScreenModel::unlock(const Block& block, std::function<void()> then) {
    if (coverEngaged()) {
        if (services_.openSettingsUnlock) {
            // Run the first request again only once the settings were opened;
            // it then meets the block's own lock.
            services_.openSettingsUnlock(block, [this, then = std::move(then)] {
                if (!coverEngaged()) {
                    then();
                }
            });
        }
        return;
    }
    if (services_.openUnlockSheet) {
        services_.openUnlockSheet(block);
    }
}

bool BlocksScreenModel::blockLocked(const Block& block) const {
    return services_.locks != nullptr && services_.locks->isBlockLocked(block);
}

bool BlocksScreenModel::coverEngaged() const {
    return services_.locks != nullptr && services_.locks->isSettingsCoverEngaged();
}

bool BlocksScreenModel::remove(const Uuid& id) {
    return services_.store->remove(id);
}

bool BlocksScreenModel::isLocked(const Uuid& id) const {
    const auto current = services_.store->block(id);
    return current && blockLocked(*current);
}

} // namespace halvenmoor
