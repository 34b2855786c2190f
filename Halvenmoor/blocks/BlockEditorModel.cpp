#include "Halvenmoor/blocks/BlockEditorModel.h"

#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/control/ControlRules.h"
#include "HalvenmoorCore/model/BlockAdditions.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

const QString noBrowser =
    QStringLiteral("With no browser connected, a lock on websites would close every browser "
                   "on this Mac. Connect one on Home, then try again.");

BlockEditorModel::Text untranslated(const char* key) {
    return {QString::fromUtf8(key), std::nullopt};
}

} // namespace

QString BlockEditorModel::rawValue(Tab tab) {
    switch (tab) {
    case Tab::websites:
        return QStringLiteral("Websites");
    case Tab::exceptions:
        return QStringLiteral("Website Exceptions");
    case Tab::apps:
        return QStringLiteral("Apps");
    case Tab::options:
        return QStringLiteral("Options");
    }
    return {};
}

std::optional<BlockEditorModel::Tab> BlockEditorModel::tabFromRaw(const QString& raw) {
    for (const Tab tab : allTabs) {
        if (rawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

QString BlockEditorModel::title(Tab tab) {
    return localized(rawValue(tab));
}

QString BlockEditorModel::Text::shown() const {
    if (argument) {
        return localized(key, {*argument});
    }
    return localized(key);
}

BlockEditorModel::BlockEditorModel(BlockEditorServices services, Block block, bool isNew)
    : services_(std::move(services)), block_(std::move(block)), isNew_(isNew), watched_(block_) {
    wasLocked_ = isLocked();
}

std::optional<Block> BlockEditorModel::stored() const {
    return services_.storedBlock ? services_.storedBlock(block_.id) : std::nullopt;
}

bool BlockEditorModel::isLocked(const std::optional<Block>& stored) const {
    return !isNew_ && stored && services_.locks != nullptr && services_.locks->isBlockLocked(*stored);
}

bool BlockEditorModel::refusesSiteLock(const std::optional<Block>& from, const Block& to) const {
    return services_.locks != nullptr && services_.locks->refusesSiteLock(from, to);
}

bool BlockEditorModel::isLocked() const {
    return isLocked(stored());
}

std::optional<Block> BlockEditorModel::lockedOriginal() const {
    auto block = stored();
    return isLocked(block) ? block : std::nullopt;
}

bool BlockEditorModel::hasAdditions() const {
    const auto original = lockedOriginal();
    if (!original) {
        return false;
    }
    return !sites_.isEmpty() || BlockAdditions::differ(*original, block_);
}

const SiteListModel::Modes& BlockEditorModel::websitesModes() const {
    auto original = lockedOriginal();
    if (websitesModes_ && websitesModesOf_ == original) {
        return *websitesModes_;
    }
    SiteListModel::Modes modes;
    if (original) {
        for (const auto& rule : original->websites) {
            if (!rule.isException) {
                modes.fixed.insert(rule.pattern);
            }
        }
        modes.adultFixed = original->presets.count(PresetID::adult) != 0;
        modes.addOnly = true;
    }
    websitesModes_ = std::move(modes);
    websitesModesOf_ = std::move(original);
    return *websitesModes_;
}

SiteListModel::Modes BlockEditorModel::exceptionsModes() const {
    SiteListModel::Modes modes;
    modes.readOnly = isLocked();
    return modes;
}

std::set<std::string> BlockEditorModel::fixedApps() const {
    std::set<std::string> fixed;
    if (const auto original = lockedOriginal()) {
        for (const auto& app : original->apps) {
            fixed.insert(app.bundleID);
        }
    }
    return fixed;
}

std::optional<BlockEditorModel::Banner> BlockEditorModel::banner() const {
    const auto block = stored();
    if (!isLocked(block)) {
        return std::nullopt;
    }
    const auto settings = services_.settingsLock ? services_.settingsLock() : std::nullopt;
    const bool covered = settings && settings->coversBlocks && services_.locks != nullptr &&
                         services_.locks->isSettingsLockEngaged();
    const BlockLock& deciding = covered ? settings->lock : block->lock;
    Banner banner;
    banner.opensSettings = covered;
    banner.prominent = deciding.canBeSolved();
    banner.title = banner.prominent ? untranslated("Unlock…") : untranslated("See when it unlocks");
    return banner;
}

void BlockEditorModel::unlock(QWidget* over) const {
    const auto shown = banner();
    if (!shown) {
        return;
    }
    if (shown->opensSettings) {
        if (services_.unlockSettings) {
            services_.unlockSettings(QString::fromStdString(block_.name), over);
        }
    } else if (const auto block = stored(); block && services_.unlockBlock) {
        services_.unlockBlock(*block, over);
    }
}

bool BlockEditorModel::namePresent() const {
    return !trimmedASCII(block_.name).empty();
}

BlockEditorModel::Footer BlockEditorModel::footer() const {
    Footer footer;
    const auto block = stored();
    if (isLocked(block)) {
        if (refusal_) {
            footer.isProblem = true;
            footer.message = refusalText(true);
        }
        const bool additions = hasAdditions();
        footer.buttons.push_back({additions ? untranslated("Close without saving") : untranslated("Close"),
                                  !additions, true, Action::close});
        if (additions) {
            footer.buttons.push_back({untranslated("Save"), true, true, Action::saveAdditions});
        }
        return footer;
    }

    if (refusal_) {
        footer.isProblem = true;
        footer.message = refusalText(false);
    } else if (const auto running =
                   services_.locks != nullptr ? services_.locks->sessionBlockID() : std::nullopt;
               running && *running == block_.id) {
        footer.message = untranslated("Changes apply to the next session");
    }
    footer.buttons.push_back({untranslated("Close without saving"), false, true, Action::close});
    const bool named = namePresent();
    if (block && block->isEnabled) {
        footer.buttons.push_back({untranslated("Save"), true, named, Action::save});
    } else {
        footer.buttons.push_back({untranslated("Save"), false, named, Action::save});
        footer.buttons.push_back({untranslated("Save and turn on"), true,
                                  named && (!block_.isEmpty() || !sites_.isEmpty()), Action::saveAndTurnOn});
    }
    return footer;
}

void BlockEditorModel::refuse(Refusal refusal) {
    // The commit of the boxes may have changed the working copy; that change
    // is the save's own and must not clear the refusal it ends in.
    watched_ = block_;
    refusal_ = std::move(refusal);
}

bool BlockEditorModel::refusedByStore(const Block& block) {
    if (services_.held && services_.held()) {
        refuse({Refusal::Kind::held});
        return true;
    }
    if (auto overflow = services_.overflow ? services_.overflow(block) : std::nullopt) {
        refuse({Refusal::Kind::overflow, {}, *overflow});
        return true;
    }
    return false;
}

BlockEditorModel::Text BlockEditorModel::refusalText(bool locked) const {
    switch (refusal_->kind) {
    case Refusal::Kind::held:
        return untranslated(
            "Some blocks couldn't be read, so nothing can be changed until you choose what to "
            "keep on the Blocks screen.");
    case Refusal::Kind::overflow:
        return Text{QStringLiteral("%@ Nothing was saved."), displayText(refusal_->overflow)};
    case Refusal::Kind::deleted:
        return untranslated("This block is locked now, so it wasn't deleted.");
    case Refusal::Kind::browser:
        return Text{noBrowser, std::nullopt};
    case Refusal::Kind::app:
        if (locked) {
            return Text{QStringLiteral("“%@” can't be blocked."), QString::fromStdString(refusal_->app)};
        }
        break;
    case Refusal::Kind::locked:
        if (locked) {
            return untranslated("Only new websites and apps can be added to a locked block.");
        }
        break;
    }
    return untranslated("This block is locked now, so nothing was saved.");
}

BlockEditorModel::Result BlockEditorModel::saveAdditions() {
    if (!sites_.commit(block_.websites, false)) {
        tab_ = Tab::websites;
        return Result::stay;
    }
    const auto block = stored();
    if (!block) {
        return Result::dismiss;
    }
    const Block merged = BlockAdditions::merge(*block, block_);
    const auto canClose = services_.canClose;
    const ControlRules rules(
        [canClose](std::string_view bundleID) { return canClose && canClose(bundleID); });
    const Date now = services_.locks != nullptr ? services_.locks->lockTime() : Date::now();
    const auto bootID = services_.locks != nullptr ? services_.locks->bootID() : std::nullopt;
    if (rules.check(block, merged, true, now, bootID)) {
        std::optional<std::string> app;
        for (const auto& rule : merged.apps) {
            if (!rules.canBlock(rule.bundleID)) {
                app = rule.displayName;
                break;
            }
        }
        refuse(app ? Refusal{Refusal::Kind::app, std::move(*app)} : Refusal{Refusal::Kind::locked});
        return Result::stay;
    }
    if (refusesSiteLock(block, merged)) {
        refuse({Refusal::Kind::browser});
        return Result::stay;
    }
    if (refusedByStore(merged)) {
        return Result::stay;
    }
    const bool allowLocked = services_.locks != nullptr && services_.locks->isBlockLocked(*block);
    if (services_.save && services_.save(merged, allowLocked, false)) {
        return Result::dismiss;
    }
    refuse({Refusal::Kind::locked});
    return Result::stay;
}

BlockEditorModel::Result BlockEditorModel::save(bool turnOn) {
    if (!sites_.commit(block_.websites, false)) {
        tab_ = Tab::websites;
        return Result::stay;
    }
    if (!exceptions_.commit(block_.websites, true)) {
        tab_ = Tab::exceptions;
        return Result::stay;
    }
    Block copy = block_;
    copy.name = std::string(trimmedASCII(copy.name));
    const auto block = stored();
    if (block) {
        copy.lock = block->lock;
        copy.isEnabled = block->isEnabled;
    }
    if (turnOn) {
        copy.isEnabled = true;
    }
    if (refusesSiteLock(block, copy)) {
        refuse({Refusal::Kind::browser});
        return Result::stay;
    }
    if (refusedByStore(copy)) {
        return Result::stay;
    }
    if (services_.save && services_.save(copy, false, false)) {
        return Result::dismiss;
    }
    refuse({Refusal::Kind::locked});
    return Result::stay;
}

BlockEditorModel::Text BlockEditorModel::deleteTitle() const {
    return {QStringLiteral("Delete “%@”?"), QString::fromStdString(block_.name)};
}

BlockEditorModel::Result BlockEditorModel::deleteBlock() {
    // The store asks the lock again: one that began after the editor last
    // looked keeps the block, and the editor stays to say so.
    if (services_.remove && !services_.remove(block_.id)) {
        // A held store refuses every change, locked or not, and says why.
        refuse({services_.held && services_.held() ? Refusal::Kind::held : Refusal::Kind::deleted});
        return Result::stay;
    }
    return Result::dismiss;
}

bool BlockEditorModel::refresh() {
    const auto block = stored();
    const bool locked = isLocked(block);
    bool replaced = false;
    if (wasLocked_ && !locked && block) {
        block_ = *block;
        replaced = true;
    } else if (!wasLocked_ && locked && block) {
        // Locked while the editor was open: only additions can be saved now,
        // so the working copy becomes the stored block with what this copy
        // adds to it. Whatever it removed comes back, and an exception it
        // added, which a locked block can't take, goes.
        Block additions = block_;
        std::erase_if(additions.websites, [](const WebsiteRule& rule) { return rule.isException; });
        block_ = BlockAdditions::merge(*block, additions);
        // Not an edit: a refusal that the lock's start explains stays shown.
        watched_ = block_;
        replaced = true;
    }
    wasLocked_ = locked;
    if (block_ != watched_) {
        watched_ = block_;
        refusal_.reset();
    }
    return replaced;
}

} // namespace halvenmoor
