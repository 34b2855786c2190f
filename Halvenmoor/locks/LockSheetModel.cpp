#include "Halvenmoor/locks/LockSheetModel.h"

#include <algorithm>

#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

struct KindTexts {
    LockKind kind;
    const char* title;
    const char* subtitle;
    const char* detail;
    const char* symbol;
};

const KindTexts kindTexts[] = {
    {LockKind::none, "None (lock)", "No lock", "Switch it off any time.", "lock.open"},
    {LockKind::timer, "Timer", "Until a set time", "No early exit. Up to 7 days.", "timer"},
    {LockKind::timeRange, "Time Range", "During set hours", "Locked only during these hours.", "calendar"},
    {LockKind::randomText, "Random Text", "Type to unlock", "Type it exactly. No paste.", "keyboard"},
    {LockKind::delay, "Delay", "Wait to unlock", "Wait out a countdown.", "hourglass"},
    {LockKind::restart, "Restart", "Restart to unlock", "Locked until this Mac restarts.", "arrow.clockwise"},
    {LockKind::password, "Password", "Password to unlock", "There's no reset if you forget it.", "key"},
    {LockKind::location, "Location", "At a place", "Blocked and locked only while you're there.",
     "location.fill"},
};

const KindTexts& textsOf(LockKind kind) {
    return kindTexts[static_cast<std::size_t>(kind)];
}

// The probe of the refusal: a lock that always holds.
const BlockLock& probeLock() {
    static const BlockLock probe = BlockLock::delay(10);
    return probe;
}

} // namespace

const std::vector<LockKind>& allLockKinds() {
    static const std::vector<LockKind> kinds = {LockKind::none,       LockKind::timer,   LockKind::timeRange,
                                                LockKind::randomText, LockKind::delay,   LockKind::restart,
                                                LockKind::password,   LockKind::location};
    return kinds;
}

QString lockKindTitleKey(LockKind kind) {
    return QString::fromUtf8(textsOf(kind).title);
}

QString lockKindSubtitleKey(LockKind kind) {
    return QString::fromUtf8(textsOf(kind).subtitle);
}

QString lockKindDetailKey(LockKind kind) {
    return QString::fromUtf8(textsOf(kind).detail);
}

QString lockKindSymbol(LockKind kind) {
    return QString::fromUtf8(textsOf(kind).symbol);
}

LockSheetModel::LockSheetModel(LockSheetServices services, Block block, OnSave onSave)
    : services_(std::move(services)), block_(std::move(block)), onSave_(std::move(onSave)) {
    form_.until = now() + 3600;
}

Date LockSheetModel::now() const {
    return services_.now ? services_.now() : Date::now();
}

void LockSheetModel::loadCurrentLock() {
    const BlockLock& lock = block_.lock;
    switch (lock.kind()) {
    case BlockLock::Kind::none:
        form_.kind = LockKind::none;
        break;
    case BlockLock::Kind::timer: {
        const auto& timer = std::get<BlockLock::Timer>(lock.payload);
        form_.kind = LockKind::timer;
        form_.until = std::max(timer.until, now() + 3600);
        form_.timerChosen = true;
        break;
    }
    case BlockLock::Kind::timeRange: {
        const auto& range = std::get<BlockLock::TimeRange>(lock.payload);
        form_.kind = LockKind::timeRange;
        form_.start = range.start;
        form_.end = range.end;
        form_.days = range.days;
        break;
    }
    case BlockLock::Kind::randomText:
        form_.kind = LockKind::randomText;
        form_.text = std::get<BlockLock::RandomText>(lock.payload).challenge;
        break;
    case BlockLock::Kind::delay:
        form_.kind = LockKind::delay;
        form_.delaySeconds = std::get<BlockLock::Delay>(lock.payload).seconds;
        break;
    case BlockLock::Kind::restart:
        form_.kind = LockKind::restart;
        break;
    case BlockLock::Kind::password:
        form_.kind = LockKind::password;
        break;
    case BlockLock::Kind::location: {
        const auto& location = std::get<BlockLock::Location>(lock.payload);
        form_.kind = LockKind::location;
        form_.mode = location.mode;
        form_.placeIDs = location.places;
        break;
    }
    }
}

bool LockSheetModel::isComplete() const {
    switch (form_.kind) {
    case LockKind::none:
    case LockKind::randomText:
    case LockKind::delay:
        return true;
    case LockKind::timer:
        return form_.timerChosen && form_.until > now();
    case LockKind::timeRange:
        return !form_.days.empty() && form_.start != form_.end;
    case LockKind::restart:
        return services_.bootSessionID && services_.bootSessionID().has_value();
    case LockKind::password:
        // Canonically equivalent spellings of a letter are the same password.
        return !form_.password.empty() && form_.noResetOK &&
               normalizedNFC(form_.password) == normalizedNFC(form_.confirm);
    case LockKind::location:
        return !form_.placeIDs.empty() && services_.placesAuthorizedAlways &&
               services_.placesAuthorizedAlways();
    }
    return false;
}

std::optional<BlockLock> LockSheetModel::builtLock() const {
    if (!isComplete()) {
        return std::nullopt;
    }
    switch (form_.kind) {
    case LockKind::none:
        return BlockLock::none();
    case LockKind::timer:
        return BlockLock::timer(form_.until);
    case LockKind::timeRange:
        return BlockLock::timeRange(form_.start, form_.end, form_.days);
    case LockKind::randomText:
        return BlockLock::randomText(form_.text.clamped());
    case LockKind::delay:
        return BlockLock::delay(form_.delaySeconds);
    case LockKind::restart:
        return BlockLock::restart(*services_.bootSessionID());
    case LockKind::password:
        return BlockLock::password(form_.password);
    case LockKind::location:
        return BlockLock::location(form_.mode, form_.placeIDs);
    }
    return std::nullopt;
}

bool LockSheetModel::refusesLock() const {
    if (form_.kind == LockKind::none) {
        return false;
    }
    if (isSettingsPath()) {
        const bool covers = services_.settingsCoversBlocks && services_.settingsCoversBlocks();
        return services_.settingsLockRefusesSites && services_.settingsLockRefusesSites(probeLock(), covers);
    }
    const std::optional<Block> stored =
        services_.storedBlock ? services_.storedBlock(block_.id) : std::nullopt;
    if (!stored) {
        return false;
    }
    Block probed = *stored;
    probed.lock = probeLock();
    return services_.refusesSiteLock && services_.refusesSiteLock(stored, probed);
}

QString LockSheetModel::primaryTitle() const {
    return localized(form_.kind == LockKind::none ? QStringLiteral("Save") : QStringLiteral("Set lock"));
}

bool LockSheetModel::save() {
    if (refusesLock()) {
        return false;
    }
    // The one place the lock is built: a password's key is derived here.
    const std::optional<BlockLock> lock = builtLock();
    if (!lock) {
        return false;
    }
    if (isSettingsPath()) {
        onSave_(*lock);
        return true;
    }
    std::optional<Block> stored = services_.storedBlock ? services_.storedBlock(block_.id) : std::nullopt;
    if (!stored) {
        return false;
    }
    // Written into the stored block: what changed elsewhere meanwhile stays.
    stored->lock = *lock;
    return services_.save && services_.save(*stored, false, false);
}

std::optional<QString> LockSheetModel::summary() const {
    if (!isComplete()) {
        return std::nullopt;
    }
    switch (form_.kind) {
    case LockKind::timer:
        return localized(QStringLiteral("Can't be undone until %@."),
                         {formattedWeekdayDateTime(form_.until)});
    case LockKind::timeRange:
        return localized(QStringLiteral("Can't be undone during these hours."));
    case LockKind::restart:
        return localized(QStringLiteral("Can't be undone until this Mac restarts."));
    default:
        return std::nullopt;
    }
}

QString LockSheetModel::kindDetail() const {
    if (isSettingsPath() && form_.kind == LockKind::none) {
        return localized(QStringLiteral("Open them any time."));
    }
    if (isSettingsPath() && form_.kind == LockKind::location) {
        return localized(QStringLiteral("Locked only while you're there."));
    }
    return localized(lockKindDetailKey(form_.kind));
}

QString LockSheetModel::hint() const {
    if (!block_.isEnabled && form_.kind != LockKind::none) {
        return localized(QStringLiteral("Starts when you switch the block on"));
    }
    return QString();
}

} // namespace halvenmoor
