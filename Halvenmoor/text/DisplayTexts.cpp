#include "Halvenmoor/text/DisplayTexts.h"

#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/WebBlockPolicy.h"

namespace halvenmoor {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

qint64 count(std::size_t value) {
    return static_cast<qint64>(std::min<std::size_t>(value, static_cast<std::size_t>(INT64_MAX)));
}

QString addedText(std::size_t added, std::size_t already) {
    if (already < 1) {
        return localized(QStringLiteral("Added %lld."), {count(added)});
    }
    return localized(QStringLiteral("Added %lld, %lld already there."), {count(added), count(already)});
}

} // namespace

QString displayText(const SiteMessage& message) {
    switch (message.kind()) {
    case SiteMessage::Kind::addedAll:
        return localized(QStringLiteral("Added all of %@. For one part of it, type %@."),
                         {text(message.host()), text(message.part())});
    case SiteMessage::Kind::oneLink:
        return localized(
            QStringLiteral("One link can't stay open on its own. Type %@ to keep all of that open."),
            {text(message.part())});
    case SiteMessage::Kind::incomplete:
        return localized(QStringLiteral("“%@” isn't a full address. Try %@."),
                         {text(message.text()), text(message.suggestion())});
    case SiteMessage::Kind::notAddress:
        return localized(QStringLiteral("Not a website address: %@"), {text(message.text())});
    case SiteMessage::Kind::added:
        return addedText(message.count(), message.already());
    case SiteMessage::Kind::refused: {
        const SiteMessage* first = message.first();
        const QString reason = first != nullptr ? displayText(*first) : QString();
        const QString more =
            localized(QStringLiteral("%lld more couldn't be added."), {count(message.more())});
        return reason.isEmpty() ? more : reason + QLatin1Char(' ') + more;
    }
    case SiteMessage::Kind::imported:
        return addedText(message.count(), message.already()) + QLatin1Char(' ') +
               localized(QStringLiteral("Skipped %lld lines that aren't website addresses."),
                         {count(message.skipped())});
    case SiteMessage::Kind::exceptionIsEverything:
        return localized(QStringLiteral("An exception can't be the entire internet."));
    case SiteMessage::Kind::shortWord:
        return localized(QStringLiteral("Use at least two letters after the colon."));
    case SiteMessage::Kind::starPlace:
        return localized(QString::fromUtf8(starPlaceKey));
    case SiteMessage::Kind::alreadyThere:
        return localized(QStringLiteral("Already in the list."));
    case SiteMessage::Kind::unreadableFile:
        return localized(QStringLiteral("Couldn't read that file."));
    case SiteMessage::Kind::unsavedFile:
        return localized(QStringLiteral("Couldn't save the file."));
    case SiteMessage::Kind::overLimit:
        return displayText(message.overflow()) + QLatin1Char(' ') +
               localized(QStringLiteral("Nothing was added."));
    case SiteMessage::Kind::tooLong:
        return localized(QStringLiteral("Too long: an entry like this can have at most %lld characters."),
                         {count(message.count())});
    }
    return {};
}

QString sizeText(std::size_t bytes) {
    if (bytes >= 1'000'000) {
        // A tenth at most, cut down, so the room is never overstated.
        const std::size_t tenths = bytes / 100'000;
        const QString number = tenths % 10 == 0 ? formattedInteger(count(tenths / 10))
                                                : formattedInteger(count(tenths / 10)) + QLatin1Char('.') +
                                                      QString::number(tenths % 10);
        return localized(QStringLiteral("%@ MB"), {number});
    }
    if (bytes >= 1000) {
        return localized(QStringLiteral("%@ KB"), {formattedInteger(count(bytes / 1000))});
    }
    return localized(QStringLiteral("%lld bytes"), {count(bytes)});
}

QString displayText(const BlocksOverflow& overflow) {
    if (overflow.limit == BlocksOverflow::Limit::sites) {
        return localized(QStringLiteral("Blocks can hold %@ sites in all, and there's room for %@ more."),
                         {formattedInteger(count(overflow.maximum)), formattedInteger(count(overflow.room))});
    }
    return localized(QStringLiteral("Blocks can take up %@ in all, and %@ of that is left."),
                     {sizeText(overflow.maximum), sizeText(overflow.room)});
}

QString displayText(const SitePattern& pattern) {
    switch (pattern.kind()) {
    case SitePattern::Kind::host:
    case SitePattern::Kind::path:
    case SitePattern::Kind::ending:
        return text(pattern.canonical());
    case SitePattern::Kind::search:
        return localized(QStringLiteral("Searches containing “%@”"), {text(pattern.text())});
    case SitePattern::Kind::searchWord:
        return localized(QStringLiteral("Searches with the word “%@”"), {text(pattern.text())});
    case SitePattern::Kind::url:
        return localized(QStringLiteral("URLs containing “%@”"), {text(pattern.text())});
    case SitePattern::Kind::everything:
        return localized(QStringLiteral("The entire internet"));
    }
    return {};
}

QString displayText(const ChallengeSpec& spec) {
    const ChallengeSpec clamped = spec.clamped();
    if (clamped.style == ChallengeStyle::words) {
        return localized(QStringLiteral("%lld random words"), {clamped.count});
    }
    return localized(QStringLiteral("%lld random characters"), {clamped.count});
}

QString blockedItemDisplayName(const QString& identifier) {
    for (const std::string_view label :
         {AdultList::label, WebBlockPolicy::longAddressLabel, WebBlockPolicy::privateWindowLabel}) {
        const QString english = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
        if (identifier == english) {
            return localized(english);
        }
    }
    return identifier;
}

QString displayName(PresetID preset) {
    switch (preset) {
    case PresetID::social:
        return localized(QStringLiteral("Social media"));
    case PresetID::video:
        return localized(QStringLiteral("Video & streaming"));
    case PresetID::news:
        return localized(QStringLiteral("News"));
    case PresetID::adult:
        return localized(QStringLiteral("Adult content"));
    case PresetID::gambling:
        return localized(QStringLiteral("Gambling"));
    case PresetID::games:
        return localized(QStringLiteral("Games"));
    case PresetID::dating:
        return localized(QStringLiteral("Dating"));
    case PresetID::distractions:
        return localized(QStringLiteral("Distractions"));
    case PresetID::email:
        return localized(QStringLiteral("Email"));
    case PresetID::proxies:
        return localized(QStringLiteral("Proxies"));
    case PresetID::search:
        return localized(QStringLiteral("Search engines"));
    case PresetID::shopping:
        return localized(QStringLiteral("Shopping"));
    }
    return {};
}

QString kindName(const BlockLock& lock) {
    switch (lock.kind()) {
    case BlockLock::Kind::timer:
        return localized(QStringLiteral("Timer lock"));
    case BlockLock::Kind::timeRange:
        return localized(QStringLiteral("Time Range lock"));
    case BlockLock::Kind::randomText:
        return localized(QStringLiteral("Random Text lock"));
    case BlockLock::Kind::delay:
        return localized(QStringLiteral("Delay lock"));
    case BlockLock::Kind::restart:
        return localized(QStringLiteral("Restart lock"));
    case BlockLock::Kind::password:
        return localized(QStringLiteral("Password lock"));
    case BlockLock::Kind::location:
        return localized(QStringLiteral("Location lock"));
    case BlockLock::Kind::none:
        break;
    }
    return localized(QStringLiteral("No lock"));
}

BlockedSiteNames blockedSiteNames(const Block& block, qsizetype most) {
    BlockedSiteNames names;
    for (const WebsiteRule& rule : block.websites) {
        if (rule.isException) {
            continue;
        }
        if (++names.count <= most) {
            const auto pattern = SitePattern::read(rule.pattern);
            names.first.append(pattern ? displayText(*pattern) : QString::fromStdString(rule.pattern));
        }
    }
    return names;
}

} // namespace halvenmoor
