#include "Halvenmoor/locks/LockSheetModel.h"

#include <algorithm>
#include <cmath>

#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/Calendar.h"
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

LockSheetModel::LockSheetModel(LockSheetServices services, Block block, OnSave onSave,
                               LockSheetSamples samples)
    : services_(std::move(services)), block_(std::move(block)), onSave_(std::move(onSave)),
      samples_(std::move(samples)) {
    form_.until = now() + 3600;
}

Date LockSheetModel::now() const {
    return services_.locks != nullptr ? services_.locks->lockTime() : Date::now();
}

std::optional<std::string> LockSheetModel::bootID() const {
    return services_.locks != nullptr ? services_.locks->bootID() : std::nullopt;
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

bool LockSheetModel::passwordsMatch() const {
    // Canonically equivalent spellings of a letter are the same password.
    return normalizedNFC(form_.password) == normalizedNFC(form_.confirm);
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
        return bootID().has_value();
    case LockKind::password:
        return !form_.password.empty() && form_.noResetOK && passwordsMatch();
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
        return BlockLock::restart(*bootID());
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
        return services_.locks != nullptr && services_.locks->settingsLockRefusesSites(probeLock(), covers);
    }
    const std::optional<Block> stored =
        services_.storedBlock ? services_.storedBlock(block_.id) : std::nullopt;
    if (!stored) {
        return false;
    }
    Block probed = *stored;
    probed.lock = probeLock();
    return services_.locks != nullptr && services_.locks->refusesSiteLock(stored, probed);
}

QString LockSheetModel::primaryTitle() const {
    return localized(form_.kind == LockKind::none ? QStringLiteral("Save") : QStringLiteral("Set lock"));
}

bool LockSheetModel::isLocked() const {
    if (isSettingsPath()) {
        return services_.locks != nullptr && services_.locks->isSettingsLockEngaged();
    }
    const std::optional<Block> stored =
        services_.storedBlock ? services_.storedBlock(block_.id) : std::nullopt;
    return stored && services_.locks != nullptr && services_.locks->isBlockLocked(*stored);
}

bool LockSheetModel::save() {
    // Asked again at this moment: a sheet opened before a lock began must
    // not take the lock away.
    if (isLocked()) {
        return false;
    }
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

void LockSheetModel::timerPresetChanged(std::optional<double> preset) {
    // Choosing the pill already chosen leaves the end where it is.
    if (preset == form_.timerPreset) {
        return;
    }
    form_.timerPreset = preset;
    if (!preset) {
        return;
    }
    if (*preset == customTimer) {
        applyCustomTimer();
        return;
    }
    form_.until = now() + std::min(static_cast<std::int64_t>(*preset), longestTimer);
    form_.timerChosen = true;
}

void LockSheetModel::applyCustomTimer() {
    const std::int64_t total = std::int64_t{form_.customDays} * 86400 +
                               std::int64_t{form_.customHours} * 3600 +
                               std::int64_t{form_.customMinutes} * 60;
    form_.until = now() + std::min(total, longestTimer);
    form_.timerChosen = total > 0;
}

void LockSheetModel::setUntil(Date until) {
    form_.until = until;
    form_.timerPreset.reset();
    form_.timerChosen = true;
}

void LockSheetModel::toggleDay(Weekday day) {
    if (!form_.days.erase(day)) {
        form_.days.insert(day);
    }
}

Date LockSheetModel::timeToday(HourMinute time) const {
    return halvenmoor::timeToday(Calendar::current(), time, now());
}

QString LockSheetModel::exampleDayName() const {
    for (const Weekday day : allWeekdays) {
        if (form_.days.contains(day)) {
            return weekdayName(rawValue(day));
        }
    }
    return localized(QStringLiteral("Pick a day:"));
}

QString LockSheetModel::exampleLine() const {
    const QString key = form_.end.minutesSinceMidnight() < form_.start.minutesSinceMidnight()
                            ? QStringLiteral("%@ locked %@ to %@ the next day")
                            : QStringLiteral("%@ locked %@ to %@");
    return localized(
        key, {exampleDayName(), formattedTime(timeToday(form_.start)), formattedTime(timeToday(form_.end))});
}

void LockSheetModel::setChallengeStyle(ChallengeStyle style) {
    if (style == form_.text.style) {
        return;
    }
    form_.text = ChallengeSpec{style, style == ChallengeStyle::words ? 12 : 128};
}

void LockSheetModel::setChallengeLength(double length) {
    if (std::isfinite(length)) {
        form_.text.count = static_cast<std::int64_t>(std::trunc(length));
    }
}

QString LockSheetModel::sampleText() const {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(0, form_.text.count));
    if (form_.text.style == ChallengeStyle::characters) {
        return QString::fromStdString(samples_.characters.substr(0, count));
    }
    QStringList words;
    for (std::size_t i = 0; i < std::min(count, samples_.words.size()); ++i) {
        words.append(QString::fromStdString(samples_.words[i]));
    }
    return words.join(QLatin1Char(' '));
}

std::optional<std::pair<QString, QString>> LockSheetModel::hintCard() const {
    auto card = [](const char* title, QString text) {
        return std::make_optional(std::make_pair(localized(QString::fromUtf8(title)), std::move(text)));
    };
    switch (form_.kind) {
    case LockKind::timer:
        if (!form_.timerChosen) {
            return std::nullopt;
        }
        return card("Nothing to do",
                    localized(QStringLiteral("Unlocks %@"), {formattedWeekdayDateTime(form_.until)}));
    case LockKind::timeRange:
        return card("For example", exampleLine());
    case LockKind::randomText:
        return card("To unlock, type something like this", sampleText());
    case LockKind::delay:
        return card("To unlock, keep the window open",
                    localized(isSettingsPath() ? QStringLiteral("Settings open in %@")
                                               : QStringLiteral("You can switch it off in %@"),
                              {formatClock(static_cast<double>(form_.delaySeconds))}));
    case LockKind::restart:
        return card("To unlock", localized(QStringLiteral("Apple menu › Restart")));
    case LockKind::password:
        return card("To unlock, enter it exactly",
                    localized(QStringLiteral("“Tovrenqua4” works, “tovrenqua4” doesn't")));
    case LockKind::none:
    case LockKind::location:
        break;
    }
    return std::nullopt;
}

std::optional<QString> LockSheetModel::passwordMismatch() const {
    if (form_.confirm.empty() || passwordsMatch()) {
        return std::nullopt;
    }
    return localized(QStringLiteral("The passwords don't match."));
}

QString LockSheetModel::confirmationTitle() const {
    return localized(QStringLiteral("Lock “%@”?"), {QString::fromStdString(block_.name)});
}

QString LockSheetModel::confirmationMessage() const {
    const std::optional<Block> stored =
        services_.storedBlock ? services_.storedBlock(block_.id) : std::nullopt;
    const Block& blocked = stored ? *stored : block_;
    const QString separator = localized(QStringLiteral("list separator"), {}, QStringLiteral("Lists"));
    auto joinedNames = [&separator](QStringList names) {
        for (QString& name : names) {
            name = bidiIsolated(name);
        }
        return names.join(separator);
    };
    QStringList lines;

    QStringList items;
    const BlockedSiteNames sites = blockedSiteNames(blocked, 3);
    if (sites.count > 0) {
        const QString firstThree = joinedNames(sites.first);
        items.append(sites.count >= 4 ? localized(QStringLiteral("%@ and %lld more"),
                                                  {firstThree, static_cast<qint64>(sites.count - 3)})
                                      : firstThree);
    }
    if (blocked.presets.contains(PresetID::adult)) {
        items.append(localized(QStringLiteral("Adult content")));
    }
    if (!blocked.apps.empty()) {
        items.append(localized(QStringLiteral("%lld apps"), {static_cast<qint64>(blocked.apps.size())}));
    }
    if (!items.isEmpty()) {
        lines.append(localized(QStringLiteral("Blocked: %@"), {items.join(QStringLiteral(" · "))}));
    }

    auto placeNames = [this, &joinedNames] {
        QStringList names;
        if (services_.placeNames) {
            for (const std::string& name : services_.placeNames(form_.placeIDs)) {
                names.append(QString::fromStdString(name));
            }
        }
        return joinedNames(names);
    };
    switch (form_.kind) {
    case LockKind::timer:
        lines.append(localized(QStringLiteral("You can't switch it off, change it or delete it until %@."),
                               {formattedWeekdayDateTime(form_.until)}));
        break;
    case LockKind::timeRange:
        lines.append(
            localized(QStringLiteral("You can't switch it off, change it or delete it during these hours.")));
        break;
    case LockKind::randomText:
        lines.append(
            localized(QStringLiteral("To undo it, you'll have to type a long random text, with no paste.")));
        break;
    case LockKind::delay:
        lines.append(localized(QStringLiteral("To undo it, you'll have to wait out a countdown.")));
        break;
    case LockKind::restart:
        lines.append(localized(
            QStringLiteral("You can't switch it off, change it or delete it until this Mac restarts.")));
        break;
    case LockKind::password:
        lines.append(localized(
            QStringLiteral("To undo it, you'll need the password. There's no reset if you forget it.")));
        break;
    case LockKind::location:
        lines.append(localized(
            form_.mode == PlaceMode::only
                ? QStringLiteral(
                      "While you're at %@, it blocks and you can't switch it off, change it or delete it.")
                : QStringLiteral(
                      "Everywhere except %@, it blocks and you can't switch it off, change it or delete it."),
            {placeNames()}));
        break;
    case LockKind::none:
        break;
    }
    if (!blocked.apps.empty()) {
        lines.append(localized(QStringLiteral("Its apps close as soon as they open.")));
    }
    if (form_.kind != LockKind::none && blocked.blocksSites() && services_.browsersClosedByLock) {
        const QStringList closed = services_.browsersClosedByLock();
        if (!closed.isEmpty()) {
            lines.append(
                localized(QStringLiteral("While it's locked, browsers that aren't connected are closed: %@."),
                          {formattedList(closed)}));
        }
    }
    if (!blocked.isEnabled) {
        lines.append(localized(QStringLiteral("Starts when you switch the block on")));
    }
    return lines.join(QStringLiteral("\n\n"));
}

} // namespace halvenmoor
