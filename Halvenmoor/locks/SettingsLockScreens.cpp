#include "Halvenmoor/locks/SettingsLockScreens.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/locks/ObservableSettingsLockStore.h"
#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SymbolTile.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "Halvenmoor/ui/WarningLine.h"

namespace halvenmoor {

SettingsLockSection::SettingsLockSection(SettingsLockServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(text("Settings lock"), this);
    auto* trailing = new QWidget(group);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    kind_ = new TextLabel(QString(), systemFont(13), PaletteColor::inkMuted, trailing);
    row->addWidget(kind_);
    choose_ = new SheetButton(
        QString(), true, true,
        [this] {
            if (services_.chooseLock) {
                services_.chooseLock(this);
            }
        },
        trailing);
    row->addWidget(choose_);
    group->addRow(new FormRow(text("Make settings hard to get to"), false, trailing, group));
    cover_ = new ToggleRow(text("Protect blocks and schedules too"), QString(), true,
                           services_.store->value().coversBlocks, std::nullopt, group);
    connect(cover_, &ToggleRow::isOnChanged, this, [this](bool on) {
        // A refused cover stays off, whatever reaches the switch; and once the
        // lock holds again (the page may not have given way to the locked
        // view yet), the store keeps the cover on.
        if (!(on && coverRefused())) {
            services_.store->setCoversBlocks(on);
        }
        refresh();
    });
    group->addRow(cover_);
    column->addWidget(group);
    unsaved_ = new WarningLine(QStringLiteral("Some changes couldn't be saved."), this);
    column->addWidget(unsaved_);
    connect(services_.store, &ObservableSettingsLockStore::valueChanged, this, &SettingsLockSection::refresh);
    connect(services_.store, &ObservableSettingsLockStore::openUntilChanged, this,
            &SettingsLockSection::refresh);
    connect(services_.store, &ObservableSettingsLockStore::saveFailedChanged, this,
            &SettingsLockSection::refresh);
    followLocks(this, [this] { refresh(); });
    refresh();
}

BlockLock SettingsLockSection::effectiveLock() const {
    const BlockLock& lock = services_.store->value().lock;
    const Date now = services_.monitorNow ? services_.monitorNow() : Date::now();
    const std::optional<std::string> boot =
        services_.locks != nullptr ? services_.locks->bootID() : std::nullopt;
    return lock.hasRunOut(now, boot) ? BlockLock::none() : lock;
}

bool SettingsLockSection::coverRefused() const {
    const SettingsLock& value = services_.store->value();
    if (value.coversBlocks) {
        return false;
    }
    return services_.locks != nullptr && services_.locks->settingsLockRefusesSites(value.lock, true);
}

void SettingsLockSection::refresh() {
    const BlockLock effective = effectiveLock();
    const bool none = effective.kind() == BlockLock::Kind::none;
    const bool refused = coverRefused();
    kind_->setText(kindName(effective));
    choose_->setText(text(none ? "Choose a lock…" : "Change…"));
    choose_->setAccessibleName(choose_->text());
    choose_->setProminent(none);
    choose_->updateGeometry();
    cover_->setOn(services_.store->value().coversBlocks);
    cover_->setDetail(none ? text("Choose a lock first.")
                      : refused
                          ? text("With no browser connected, a lock on websites would close every browser "
                                 "on this Mac. Connect one on Home, then try again.")
                          : text("Anything that's on can't be turned off, edited or deleted."));
    cover_->setWarning(ToggleWarning{
        text("Protect blocks and schedules too?"),
        localized(
            QStringLiteral("Any block or schedule that's on can't be turned off, edited or deleted without "
                           "getting past the settings lock (%@). You can still add new ones and switch "
                           "more on."),
            {kindName(effective)}),
        text("Turn on")});
    cover_->setEnabled(!none && !refused);
    unsaved_->setVisible(services_.store->saveFailed());
}

LockedSettingsView::LockedSettingsView(SettingsLockServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(18);
    column->addStretch(1);
    column->addWidget(new SymbolTile(QStringLiteral("lock.fill"), 76, 20, 30, this), 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto* title =
        new TextLabel(text("Settings are locked"), systemFont(20, QFont::DemiBold), PaletteColor::ink, this);
    title->setAlignment(Qt::AlignCenter);
    texts->addWidget(title, 0, Qt::AlignHCenter);
    kind_ = new TextLabel(QString(), systemFont(13), PaletteColor::inkMuted, this);
    kind_->setAlignment(Qt::AlignCenter);
    texts->addWidget(kind_, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    buttonBox_ = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttonBox_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    unlock_ = new SheetButton(
        QString(), true, true,
        [this] {
            if (services_.unlock) {
                services_.unlock(this);
            }
        },
        buttonBox_);
    buttonRow->addWidget(unlock_);
    column->addWidget(buttonBox_, 0, Qt::AlignHCenter);
    unsaved_ = new WarningLine(QStringLiteral("Some changes couldn't be saved."), this);
    unsaved_->setWraps(false);
    column->addWidget(unsaved_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(services_.store, &ObservableSettingsLockStore::valueChanged, this, &LockedSettingsView::refresh);
    connect(services_.store, &ObservableSettingsLockStore::saveFailedChanged, this,
            &LockedSettingsView::refresh);
    refresh();
}

void LockedSettingsView::refresh() {
    // The stored lock, not the effective one: this view shows only while it holds.
    const BlockLock& lock = services_.store->value().lock;
    kind_->setText(kindName(lock));
    const bool solvable = lock.canBeSolved();
    unlock_->setText(text(solvable ? "Unlock…" : "See when it unlocks"));
    unlock_->setAccessibleName(unlock_->text());
    unlock_->setProminent(solvable);
    unlock_->updateGeometry();
    unsaved_->setVisible(services_.store->saveFailed());
}

} // namespace halvenmoor
